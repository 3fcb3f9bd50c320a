#include "app/script_runner.h"

#include <cstdio>

#include "app/file_commands.h"
#include "app/status.h"
#include "app/shown_text.h"
#include "platform/dialogs.h"

namespace ostrevan {

namespace {

// The message of a script line: its key and modifiers, its position (or size) and, for the
// wheel, its notches.
void post(Window& window, MessageKind kind, const ScriptLine& line) {
    Message message{kind};
    message.key = line.key;
    message.ctrl = line.ctrl;
    message.shift = line.shift;
    message.x = line.x;
    message.y = line.y;
    if (kind == MessageKind::Wheel) message.notches = line.count;
    window.postMessage(message);
}

void writeShot(App& app, const std::string& path) {
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = app.window->clientPixels(width, height);
    std::string reason;
    if (!writePng(path, width, height, pixels.data(), &reason)) {
        reportFailure(app, "could not write the snapshot " + path + ": " + refusedWriteText(path, reason));
        app.failed = true;
    }
}

// The end of the script, or its quit line, after the work beside the loop has ended.
void closeWindow(App& app) {
    finishBackgroundWork(app);
    app.script.finished = true;
    app.window->destroy();
}

void queueDialogAnswer(App& app, const ScriptLine& line) {
    if (line.cancel)
        app.dialogs.queued.push_back(std::nullopt);
    else
        app.dialogs.queued.push_back(line.text);
}

}  // namespace

void takeLeadingDialogAnswers(App& app) {
    ScriptState& s = app.script;
    while (s.next < s.lines.size() && s.lines[s.next].action == ScriptAction::Dialog)
        queueDialogAnswer(app, s.lines[s.next++]);
}

void stepScript(App& app) {
    ScriptState& s = app.script;
    if (!s.active || s.finished || !s.lastPeekEmpty) return;
    if (s.framesLeft > 0 && --s.framesLeft > 0) return;
    Window& window = *app.window;
    while (s.next < s.lines.size()) {
        const ScriptLine& line = s.lines[s.next];
        // An open or a texture load in progress ends before any line but these two, and its
        // result is drawn in a frame before the line runs, as a handled message's result is:
        // every line sees the object as it did when opening did not run beside the loop.
        if (app.task && line.action != ScriptAction::Frames && line.action != ScriptAction::Status) {
            finishBackgroundWork(app);
            return;
        }
        ++s.next;
        switch (line.action) {
            case ScriptAction::Key:
                for (int i = 0; i < line.count; ++i) post(window, MessageKind::KeyDown, line);
                return;
            case ScriptAction::Press: post(window, MessageKind::LeftButtonDown, line); return;
            case ScriptAction::Release: post(window, MessageKind::LeftButtonUp, line); return;
            case ScriptAction::Move: post(window, MessageKind::MouseMove, line); return;
            case ScriptAction::RightPress: post(window, MessageKind::RightButtonDown, line); return;
            case ScriptAction::RightRelease: post(window, MessageKind::RightButtonUp, line); return;
            case ScriptAction::MiddlePress: post(window, MessageKind::MiddleButtonDown, line); return;
            case ScriptAction::MiddleRelease: post(window, MessageKind::MiddleButtonUp, line); return;
            case ScriptAction::Resize: post(window, MessageKind::Resize, line); return;
            case ScriptAction::Wheel: post(window, MessageKind::Wheel, line); return;
            case ScriptAction::Frames:
                s.framesLeft = line.count;
                if (s.framesLeft > 0) return;
                break;
            case ScriptAction::Shot: writeShot(app, line.text); break;
            case ScriptAction::Dialog: queueDialogAnswer(app, line); break;
            case ScriptAction::Drop: {
                Message message{MessageKind::DropFile};
                message.path = line.text;
                window.postMessage(message);
                return;
            }
            case ScriptAction::Save:
                if (!saveObjectTo(app, line.text)) app.failed = true;
                break;
            case ScriptAction::Stats:
                std::printf("vertices %u triangles %u\n", app.mesh.vertexCount, app.mesh.triangleCount);
                std::fflush(stdout);
                break;
            case ScriptAction::Status:
                std::printf("%s\n", terminalText(statusLine(app), false).c_str());
                std::fflush(stdout);
                break;
            case ScriptAction::Wait: break;  // any work has ended above
            case ScriptAction::Quit: closeWindow(app); return;
        }
    }
    closeWindow(app);
}

}  // namespace ostrevan
