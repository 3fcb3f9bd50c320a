// Ostrevan: parses the command line and the script, then runs the program.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/command_line.h"
#include "app/picture_run.h"
#include "app/script.h"
#include "platform/isolated.h"

namespace {

constexpr int kUsageError = 2;

}  // namespace

int main(int argc, char** argv) {
    using namespace ostrevan;
    allocateFromOneHeap();
    auto app = std::make_unique<App>();
    std::string error;
    if (!parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), app->options, error)) {
        std::fprintf(stderr, "ostrevan: %s; see --help\n", error.c_str());
        return kUsageError;
    }
    if (app->options.formats) {
        std::fputs(formatsText().c_str(), stdout);
        return 0;
    }
    if (app->options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (app->options.version) {
        std::printf("ostrevan %s\n", OSTREVAN_VERSION);
        return 0;
    }
    // Every importer and image decoder child of the run, window or pictures, gets this much memory
    // and as many threads as the run.
    if (app->options.importMemory) setIsolatedMemory(std::uint64_t(*app->options.importMemory) << 20);
    if (app->options.threads) setIsolatedThreads(*app->options.threads);
    if (!app->options.picture.output.empty()) {
        // Pictures need no window: the display is never opened.
        if (!checkPictureNames(app->options, error)) {
            std::fprintf(stderr, "ostrevan: %s\n", error.c_str());
            return kUsageError;
        }
        return runPictures(app->options);
    }
    if (!app->options.scriptPath.empty()) {
        if (!readScript(app->options.scriptPath, app->script.lines, error)) {
            std::fprintf(stderr, "ostrevan: %s\n", error.c_str());
            return kUsageError;
        }
        app->script.active = true;
    } else if (app->options.headless) {
        app->script.active = true;  // an empty script: one frame, then quit
    }
    // Headless, nobody can answer the file chooser: the object must come from the command line
    // or from a dialog line at the top of the script.
    const std::vector<ScriptLine>& lines = app->script.lines;
    if (app->options.headless && app->options.objectPath.empty() &&
        (lines.empty() || lines.front().action != ScriptAction::Dialog)) {
        std::fprintf(stderr,
                     "ostrevan: an object file is needed: name it on the command line or answer the "
                     "file dialog with a 'dialog PATH' line at the top of the script\n");
        return kUsageError;
    }
    return runApplication(*app);
}
