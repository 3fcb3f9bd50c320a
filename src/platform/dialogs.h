#pragma once
// The open-file dialog and message boxes.
#include <optional>
#include <string>
#include <vector>

namespace ostrevan {

struct FileFilter {
    std::string name;                  // e.g. "3ds objects (*.3ds)"
    std::vector<std::string> patterns; // e.g. {"*.3ds"}
};

// Where dialog answers come from: a queue of prepared answers (command line, scripts) is used
// first; then the desktop chooser (zenity, else kdialog) unless `interactive` is false.
struct DialogAnswers {
    std::vector<std::optional<std::string>> queued;  // front first; nullopt: the user cancelled
    bool interactive = true;
    bool headless = false;  // message boxes go to standard error
};

// Asks for a file to open. The front of `answers.queued` is taken first. Otherwise, when
// interactive, runs zenity (else kdialog) found on PATH (absolute entries only) directly with an
// argument vector, standard input from /dev/null, and reads the chosen path from its standard
// output; `title` empty leaves the chooser's own title; the chooser starts in `folder` (the
// current folder when empty); the filters are offered in order, the first selected, their
// patterns matched in any letter case. nullopt: cancelled, the chooser failed or printed nothing,
// or no chooser exists (the user is then told by messageBox to pass the file on the command
// line).
std::optional<std::string> openFileDialog(DialogAnswers& answers, const std::string& title,
                                          const std::vector<FileFilter>& filters,
                                          const std::string& folder = "");

// The same for a file to save: the chooser lets a new name be typed and asks before an existing
// file is replaced.
std::optional<std::string> saveFileDialog(DialogAnswers& answers, const std::string& title,
                                          const std::vector<FileFilter>& filters,
                                          const std::string& folder);

// Asks `text` with the buttons `yes` and "Cancel"; true for `yes`. The front of
// `answers.queued` is taken first: a cancel is Cancel, any other answer `yes`. Otherwise, when
// interactive, a message box asks; without an answer (headless, or no box could be shown) the
// answer is Cancel.
bool askQuestion(DialogAnswers& answers, const std::string& text, const std::string& yes);

// Shows a message box with `text` (an error icon when `error`); prints it to standard error
// (through terminalText, line breaks kept) when headless or when no box can be shown.
void messageBox(const DialogAnswers& answers, const std::string& text, bool error);

// `text` fit for a terminal: every control byte and DEL written as \xHH (line breaks kept when
// `keepLineBreaks`), so that a file name in a message can neither steer the terminal nor break
// a line that should be one.
std::string terminalText(const std::string& text, bool keepLineBreaks);

}  // namespace ostrevan
