#pragma once
// Work that runs beside the main loop, on a thread of its own, so that the picture keeps turning
// and the window keeps answering: a file chooser, the open of an object file, the decoding of a
// texture. One piece of work at a time; its result is taken over on the main thread between two
// frames, and Esc (or the end of the program) gives it up.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "platform/dialogs.h"
#include "scene/mesh.h"
#include "shading/maps.h"

namespace ostrevan {

struct App;

// What the open of an object file calls on its thread: openObject, unless a test puts a reader
// in front of it that holds the work back.
using ObjectOpener = std::function<bool(const std::string& path, ObjectImage& image, Mesh& mesh, std::string& reason,
                                        std::optional<int> up, const std::atomic<bool>* cancel)>;

enum class TaskKind { Chooser, Question, OpenObject, LoadTexture };

// What a chooser's or a question's answer is for.
enum class ChooserPurpose { StartupObject, OpenObject, Texture, SaveObject, QuitByKey, QuitByCloseButton };

// One piece of work and, once `done`, its result. The main thread reads the result only after
// it has seen `done`; the work reads `cancel` and nothing else of the program.
struct BackgroundTask {
    TaskKind kind = TaskKind::Chooser;
    ChooserPurpose purpose = ChooserPurpose::OpenObject;  // Chooser
    ChooserRequest request;                               // Chooser
    std::string path;     // OpenObject, LoadTexture: the file
    ObjectOpener opener;  // OpenObject
    std::optional<int> up;  // OpenObject: the up axis that --up asks for
    bool startup = false;  // OpenObject, LoadTexture: a step of start-up
    double started = 0;    // monotonic seconds
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    bool ok = false;
    std::string reason;                   // why it failed
    ObjectImage image;                    // OpenObject
    Mesh mesh;                            // OpenObject: released unless taken over
    std::unique_ptr<TextureMap> texture;  // LoadTexture
    ChooserAnswer answer;                 // Chooser
    std::optional<bool> quit;             // Question: the answer; none when no dialog program asked
    std::thread thread;

    BackgroundTask() = default;
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;
    // Gives the work up and waits for its thread; a mesh never taken over is released.
    ~BackgroundTask();
};

// Asks for a file for `purpose`: the next queued dialog answer at once, else (when interactive)
// the desktop chooser beside the loop, else a cancel. The answer opens the object, loads the
// texture or saves, as the purpose says; a cancelled start-up chooser ends the run (status 0).
void askForFile(App& app, ChooserPurpose purpose);

// Esc (QuitByKey) and the close button (QuitByCloseButton): with nothing unsaved the run ends at
// once, as the key or the button ends it. Otherwise the question "Quit without saving?" is
// answered by the next queued dialog answer (a cancel keeps running, any other answer quits), or,
// when interactive, asked beside the loop after any work in progress is given up; without an
// answer the run goes on.
void askToQuit(App& app, ChooserPurpose how);

// Starts opening the object file at path beside the loop (a start-up open, that records no undo
// step and posts no notice, when `startup`). False, starting nothing, while other work is in
// progress (a notice says so; a script's work is first waited for).
bool startObjectOpen(App& app, const std::string& path, bool startup);

// Starts loading the texture at path beside the loop; false as for startObjectOpen.
bool startTextureLoad(App& app, const std::string& path, bool startup);

// When the work in progress has ended, takes its result over: the opened object or the texture
// replaces the current one, a failure is reported, a chooser's answer is acted on. Returns at
// once otherwise.
void collectBackgroundWork(App& app);

// Waits until no work is in progress, taking each result over (an answer may start more work).
void finishBackgroundWork(App& app);

// Esc: gives up the work in progress (its child process ends) and says so. False when there
// was none.
bool cancelBackgroundWork(App& app);

// The name strip's words for the work in progress at `now`: "opening NAME ... N s", "loading
// texture NAME ... N s", "waiting for the file chooser", "asking whether to quit", or "" when
// there is none.
std::string backgroundActivity(const App& app, double now);

}  // namespace ostrevan
