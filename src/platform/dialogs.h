#pragma once
// The open-file dialog and message boxes.
#include <optional>
#include <string>
#include <vector>

namespace ostrevan {

struct FileFilter {
    std::string name;                  // e.g. "3DS files"
    std::vector<std::string> patterns; // e.g. {"*.3ds", "*.asc"}
};

// Where dialog answers come from: a queue of prepared answers (command line, scripts) is used
// first; then the desktop chooser (zenity, else kdialog) unless `interactive` is false.
struct DialogAnswers {
    std::vector<std::optional<std::string>> queued;  // nullopt: the user cancelled
    bool interactive = true;
    bool headless = false;  // message boxes go to standard error
};

// Asks for a file to open. Empty result: cancelled (or no chooser could be run; the user is then
// told to pass the file on the command line).
std::optional<std::string> openFileDialog(DialogAnswers& answers, const std::string& title,
                                          const std::vector<FileFilter>& filters);

// Shows a message box with `text` (an error icon when `error`), or prints it to standard error
// when headless.
void messageBox(const DialogAnswers& answers, const std::string& text, bool error);

}  // namespace ostrevan
