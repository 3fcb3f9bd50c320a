#include "app/background.h"

#include <new>
#include <system_error>
#include <utility>

#include "app/app.h"
#include "app/file_commands.h"
#include "app/status.h"
#include "platform/clock.h"
#include "scene/object_file.h"
#include "shading/textures.h"

namespace ostrevan {

namespace {

constexpr char kQuitQuestion[] = "The object has changed since it was opened or saved. Quit without saving?";

// What each kind of work does on its own thread. A refused allocation is a failure like any
// other: nothing may escape the thread.
void doWork(BackgroundTask& task) {
    try {
        switch (task.kind) {
            case TaskKind::Chooser: task.answer = runChooser(task.request, &task.cancel); break;
            case TaskKind::Question: task.quit = runQuestion(kQuitQuestion, "Quit", &task.cancel); break;
            case TaskKind::OpenObject:
                task.ok = task.opener(task.path, task.image, task.mesh, task.reason, task.up, &task.cancel);
                break;
            case TaskKind::LoadTexture:
                task.ok = loadTextureFile(task.path, *task.texture, task.reason, &task.cancel);
                break;
        }
    } catch (const std::bad_alloc&) {
        task.ok = false;
        task.reason = "not enough memory";
    }
    task.done.store(true, std::memory_order_release);
}

// Ends the run as the key or the close button does.
void quitNow(App& app, ChooserPurpose how) {
    if (how == ChooserPurpose::QuitByCloseButton)
        app.window->destroy();
    else
        app.window->postMessage({MessageKind::Quit});
}

// The chooser each purpose shows.
ChooserRequest chooserFor(const App& app, ChooserPurpose purpose) {
    switch (purpose) {
        case ChooserPurpose::Texture: return {"Open a texture", kTextureFilters, app.lastFolder, false};
        case ChooserPurpose::SaveObject: return {"Save the object as", saveFileFilters(), app.lastFolder, true};
        default: return {kOpenObjectTitle, objectFileFilters(), app.lastFolder, false};
    }
}

// The end of a run that start-up could not complete: the window closes as its close button
// closes it (the status is 1 when app.failed says so).
void endRun(App& app) { app.window->destroy(); }

// The same when a start-up step failed: the status is 1.
void failRun(App& app) {
    app.failed = true;
    endRun(app);
}

// Acts on a chooser's answer (or a queued one): nullopt is a cancel.
void answerChosen(App& app, ChooserPurpose purpose, const std::optional<std::string>& path) {
    if (!path) {
        if (purpose == ChooserPurpose::StartupObject) endRun(app);
        return;
    }
    switch (purpose) {
        case ChooserPurpose::StartupObject: openObjectFrom(app, *path, true); break;
        case ChooserPurpose::OpenObject: openObjectFrom(app, *path); break;
        case ChooserPurpose::Texture: loadTextureFrom(app, *path); break;
        case ChooserPurpose::SaveObject: saveObjectTo(app, *path); break;
        case ChooserPurpose::QuitByKey:
        case ChooserPurpose::QuitByCloseButton: quitNow(app, purpose); break;
    }
}

// True when new work may start: none is in progress. A script waits for the work before it;
// in the window a second request is refused with a notice.
bool readyForWork(App& app) {
    if (app.task && app.script.active) finishBackgroundWork(app);
    if (!app.task) return true;
    postNotice(app, "still busy: " + backgroundActivity(app, monotonicSeconds()) + " (Esc cancels)");
    return false;
}

// Starts the task on its own thread; where the system refuses a thread the work runs here.
void startTask(App& app, std::unique_ptr<BackgroundTask> task) {
    task->started = monotonicSeconds();
    BackgroundTask& started = *task;
    app.task = std::move(task);
    try {
        started.thread = std::thread(doWork, std::ref(started));
    } catch (const std::system_error&) {
        doWork(started);
    }
    app.status.activity = backgroundActivity(app, started.started);
}

// Takes over the result of `task`, whose work has ended.
void takeOver(App& app, BackgroundTask& task) {
    if (task.cancel.load(std::memory_order_relaxed)) {
        // A start-up that was given up has nothing to show.
        if (task.startup || task.purpose == ChooserPurpose::StartupObject) endRun(app);
        return;
    }
    switch (task.kind) {
        case TaskKind::Chooser:
            if (!task.answer.problem.empty()) reportFailure(app, task.answer.problem);
            answerChosen(app, task.purpose, task.answer.path);
            break;
        case TaskKind::Question:
            // Without a dialog program the window system's own box asks, holding the loop.
            if (task.quit ? *task.quit : askInABox(kQuitQuestion, "Quit")) quitNow(app, task.purpose);
            break;
        case TaskKind::OpenObject:
            if (task.ok) {
                installOpenedObject(app, task.path, std::move(task.image), task.mesh, task.startup);
                if (task.startup && !app.options.texturePath.empty())
                    loadTextureFrom(app, app.options.texturePath, true);
            } else {
                reportOpenFailure(app, task.path, task.reason);
                if (task.startup) failRun(app);
            }
            break;
        case TaskKind::LoadTexture:
            if (task.ok) {
                installLoadedTexture(app, task.path, *task.texture);
            } else {
                reportTextureFailure(app, task.path, task.reason);
                if (task.startup) failRun(app);
            }
            break;
    }
}

}  // namespace

BackgroundTask::~BackgroundTask() {
    cancel.store(true, std::memory_order_relaxed);
    if (thread.joinable()) thread.join();
    releaseMeshArrays(mesh, false);
}

void askForFile(App& app, ChooserPurpose purpose) {
    if (!readyForWork(app)) return;
    if (std::optional<std::optional<std::string>> queued = takeQueuedAnswer(app.dialogs)) {
        answerChosen(app, purpose, *queued);
        return;
    }
    if (!app.dialogs.interactive) {
        answerChosen(app, purpose, std::nullopt);
        return;
    }
    auto task = std::make_unique<BackgroundTask>();
    task->kind = TaskKind::Chooser;
    task->purpose = purpose;
    task->request = chooserFor(app, purpose);
    startTask(app, std::move(task));
}

void askToQuit(App& app, ChooserPurpose how) {
    if (!app.unsavedChanges) {
        quitNow(app, how);
        return;
    }
    if (std::optional<std::optional<std::string>> queued = takeQueuedAnswer(app.dialogs)) {
        if (queued->has_value()) quitNow(app, how);
        return;
    }
    if (!app.dialogs.interactive) return;
    // The question takes the place of any work in progress, which the user is leaving.
    cancelBackgroundWork(app);
    finishBackgroundWork(app);
    auto task = std::make_unique<BackgroundTask>();
    task->kind = TaskKind::Question;
    task->purpose = how;
    startTask(app, std::move(task));
}

bool startObjectOpen(App& app, const std::string& path, bool startup) {
    if (!readyForWork(app)) return false;
    auto task = std::make_unique<BackgroundTask>();
    task->kind = TaskKind::OpenObject;
    task->opener = app.objectOpener;
    task->up = app.options.up;
    task->path = path;
    task->startup = startup;
    startTask(app, std::move(task));
    return true;
}

bool startTextureLoad(App& app, const std::string& path, bool startup) {
    if (!readyForWork(app)) return false;
    auto task = std::make_unique<BackgroundTask>();
    task->kind = TaskKind::LoadTexture;
    task->path = path;
    task->startup = startup;
    task->texture.reset(new (std::nothrow) TextureMap);
    if (!task->texture) {
        reportTextureFailure(app, path, "not enough memory");
        return false;
    }
    startTask(app, std::move(task));
    return true;
}

void collectBackgroundWork(App& app) {
    if (!app.task || !app.task->done.load(std::memory_order_acquire)) return;
    const std::unique_ptr<BackgroundTask> task = std::move(app.task);
    if (task->thread.joinable()) task->thread.join();
    app.status.activity.clear();
    app.pictureChanging = true;
    takeOver(app, *task);
}

void finishBackgroundWork(App& app) {
    while (app.task) {
        if (app.task->thread.joinable()) app.task->thread.join();
        collectBackgroundWork(app);
    }
}

bool cancelBackgroundWork(App& app) {
    if (!app.task || app.task->cancel.load(std::memory_order_relaxed)) return false;
    postNotice(app, "cancelled: " + backgroundActivity(app, monotonicSeconds()));
    app.task->cancel.store(true, std::memory_order_relaxed);
    return true;
}

std::string backgroundActivity(const App& app, double now) {
    if (!app.task) return {};
    const BackgroundTask& task = *app.task;
    if (task.kind == TaskKind::Chooser) return "waiting for the file chooser";
    if (task.kind == TaskKind::Question) return "asking whether to quit";
    const std::string seconds = std::to_string(static_cast<long long>(now - task.started));
    const std::string what = task.kind == TaskKind::OpenObject ? "opening " : "loading texture ";
    return what + fileNameOf(task.path) + " ... " + seconds + " s";
}

}  // namespace ostrevan
