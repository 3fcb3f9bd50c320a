#pragma once
// The desktop's file choosers and the quit question, and the answers prepared for them.
#include <atomic>
#include <optional>
#include <string>
#include <vector>

namespace ostrevan {

struct FileFilter {
    std::string name;                  // e.g. "3ds objects (*.3ds)"
    std::vector<std::string> patterns; // e.g. {"*.3ds"}
};

// Where dialog answers come from: a queue of prepared answers (command line, scripts) is used
// first; then the desktop chooser unless `interactive` is false.
struct DialogAnswers {
    std::vector<std::optional<std::string>> queued;  // front first; nullopt: the user cancelled
    bool interactive = true;
};

// The front of answers.queued, taken: a path, or nullopt for a cancel. Empty (no answer at all)
// when nothing is queued.
std::optional<std::optional<std::string>> takeQueuedAnswer(DialogAnswers& answers);

// One file chooser: its title (empty leaves the chooser's own), its filters in order (the first
// selected, their patterns matched in any letter case), the folder it starts in (the current
// folder when empty), and whether it names a file to save (a new name may be typed, and it asks
// before an existing file is replaced).
struct ChooserRequest {
    std::string title;
    std::vector<FileFilter> filters;
    std::string folder;
    bool save = false;
};

// How a chooser ended: the chosen path, or nullopt when it was cancelled, failed, printed
// nothing or could not be shown; `problem` says why none could be shown ("" when one was).
struct ChooserAnswer {
    std::optional<std::string> path;
    std::string problem;
};

// Runs zenity (else kdialog) found on PATH (absolute entries only) directly with an argument
// vector, standard input from /dev/null, and reads the chosen path from its standard output.
// Blocks until the chooser ends, so the application runs it beside its loop; the chooser is
// killed when `cancel` (when given; looked at every 50 ms) becomes true, and when the thread
// that started it ends.
ChooserAnswer runChooser(const ChooserRequest& request, const std::atomic<bool>* cancel = nullptr);

// Asks `text` with the buttons `yes` and "Cancel" through the desktop's dialog program (zenity
// --question, else kdialog --warningcontinuecancel), as runChooser runs a chooser (blocking,
// killed on `cancel`): true for `yes`, false for Cancel, a closed or a cancelled question.
// nullopt when neither program is there.
std::optional<bool> runQuestion(const std::string& text, const std::string& yes,
                                const std::atomic<bool>* cancel = nullptr);

// The same question in a message box of the window system, on the calling thread, which it
// holds until the user answers: only where no dialog program is installed. False when no box
// could be shown (no display, or SDL2 cannot be loaded).
bool askInABox(const std::string& text, const std::string& yes);

// `text` fit for a terminal: every control byte and DEL written as \xHH (line breaks kept when
// `keepLineBreaks`), so that a file name in a message can neither steer the terminal nor break
// a line that should be one.
std::string terminalText(const std::string& text, bool keepLineBreaks);

}  // namespace ostrevan
