// Work beside the loop, on a headless App: frames go on while an open or the quit question is in
// progress, the result is taken over between two frames, and Esc gives an open up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

#include "app/application.h"
#include "app/background.h"
#include "app/window_procedure.h"
#include "scene/object_file.h"

namespace ostrevan {
namespace {

namespace fs = std::filesystem;

const std::string kSamples = std::string(OSTREVAN_SOURCE_DIR) + "/samples/";

std::unique_ptr<App> startedApp() {
    auto app = std::make_unique<App>();
    std::string error;
    EXPECT_TRUE(parseCommandLine({"--headless", "--screen", "800x600", kSamples + "cube.3ds"}, app->options, error));
    EXPECT_EQ(startUp(*app), -1);
    return app;
}

// Opens go through a reader that waits until the test lets it go.
struct HeldOpens {
    std::promise<void> release;
    explicit HeldOpens(App& app) {
        app.objectOpener = [held = release.get_future().share()](const std::string& path, ObjectImage& image,
                                                                 Mesh& mesh, std::string& reason,
                                                                 std::optional<int> up,
                                                                 const std::atomic<bool>* cancel) {
            held.wait();
            return openObject(path, image, mesh, reason, up, cancel);
        };
    }
};

void drop(App& app, const std::string& path) {
    Message message{MessageKind::DropFile};
    message.path = path;
    windowProcedure(app, message);
}

// While the open is held back the picture keeps turning on the old object and the strip names
// the file; let go, the new object is there at the next frame.
TEST(Background, FramesRunWhileAnOpenIsHeldBack) {
    auto app = startedApp();
    HeldOpens held(*app);
    drop(*app, kSamples + "icosahedron.3ds");
    const std::uint32_t angle = app->rotation.angleY;
    for (int i = 0; i < 5; ++i) mainLoopIteration(*app);
    EXPECT_EQ(app->rotation.angleY, angle + 5);
    EXPECT_EQ(app->mesh.vertexCount, 8u);
    EXPECT_EQ(app->status.activity.rfind("opening icosahedron.3ds ... ", 0), 0u) << app->status.activity;
    held.release.set_value();
    while (app->task) mainLoopIteration(*app);
    EXPECT_EQ(app->mesh.vertexCount, 12u);
    EXPECT_EQ(app->status.objectName, "icosahedron.3ds");
    EXPECT_TRUE(app->status.activity.empty());
    shutDown(*app);
}

// Esc while an open is in progress gives it up and does not quit; the object stays. A second
// Esc, with nothing in progress, quits.
TEST(Background, EscapeCancelsAnOpenInProgress) {
    auto app = startedApp();
    HeldOpens held(*app);
    drop(*app, kSamples + "icosahedron.3ds");
    windowProcedure(*app, Message{MessageKind::KeyDown, vk::Escape});
    EXPECT_EQ(app->status.notice.rfind("cancelled: opening icosahedron.3ds", 0), 0u) << app->status.notice;
    held.release.set_value();
    finishBackgroundWork(*app);
    EXPECT_EQ(app->mesh.vertexCount, 8u);
    EXPECT_EQ(app->status.objectName, "cube.3ds");
    EXPECT_TRUE(app->history.undo.empty());
    windowProcedure(*app, Message{MessageKind::KeyDown, vk::Escape});
    EXPECT_EQ(app->window->getMessage().kind, MessageKind::Quit);
    shutDown(*app);
}

// The question before quitting with unsaved changes is asked beside the loop too (here by a
// stand-in for zenity that answers once the test writes its exit status): the picture turns
// while it waits, Cancel keeps running and Quit quits.
TEST(Background, TheQuitQuestionLetsThePictureTurn) {
    const fs::path folder = fs::temp_directory_path() / ("ostrevan-question-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        std::ofstream zenity(folder / "zenity");
        zenity << "#!/bin/sh\nwhile [ ! -e '" << folder.string() << "/answer' ]; do /bin/sleep 0.01; done\n"
               << "read status < '" << folder.string() << "/answer'\n/bin/rm '" << folder.string()
               << "/answer'\nexit $status\n";
    }
    fs::permissions(folder / "zenity", fs::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    const std::string keptPath = oldPath ? oldPath : "";
    setenv("PATH", folder.c_str(), 1);
    auto app = startedApp();
    app->dialogs.interactive = true;
    app->unsavedChanges = true;
    for (const char* answer : {"1", "0"}) {
        windowProcedure(*app, Message{MessageKind::KeyDown, vk::Escape});
        const std::uint32_t angle = app->rotation.angleY;
        for (int i = 0; i < 3; ++i) mainLoopIteration(*app);
        EXPECT_EQ(app->rotation.angleY, angle + 3) << answer;
        EXPECT_EQ(app->status.activity, "asking whether to quit");
        // Written under another name and renamed, so that the stand-in never reads it half written.
        std::ofstream(folder / "answer.part") << answer << "\n";
        fs::rename(folder / "answer.part", folder / "answer");
        finishBackgroundWork(*app);
        EXPECT_EQ(app->window->peekMessage(), answer[0] == '0') << answer;
    }
    EXPECT_EQ(app->window->getMessage().kind, MessageKind::Quit);
    shutDown(*app);
    setenv("PATH", keptPath.c_str(), 1);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace ostrevan
