#include "platform/dialogs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/isolated.h"
#include "platform/sdl_library.h"

namespace ostrevan {
namespace {

// A path that names something longer than this is not a path the chooser meant to give.
constexpr std::size_t kMaxAnswerBytes = 65536;

// The first executable regular file called `name` in an absolute PATH entry, or "". Relative
// and empty entries (the current folder) are skipped so a file in the working folder can never
// pose as the chooser.
std::string findOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return {};
    const std::string entries = path;
    std::size_t start = 0;
    while (start <= entries.size()) {
        std::size_t end = entries.find(':', start);
        if (end == std::string::npos) end = entries.size();
        const std::string folder = entries.substr(start, end - start);
        if (!folder.empty() && folder[0] == '/') {
            const std::string candidate = folder + "/" + name;
            struct stat info;
            if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        start = end + 1;
    }
    return {};
}

// Runs `program` with `arguments` (argument 0 included) and returns what it printed (perhaps
// nothing) once it ended with status 0, or nullopt when it could not be started, failed, printed
// too much or was cancelled (it is then killed). The last newline is dropped.
std::optional<std::string> runProgram(const std::string& program, const std::vector<std::string>& arguments,
                                      const std::atomic<bool>* cancel) {
    // Everything the child needs is built before fork: between fork and exec only
    // async-signal-safe calls are allowed.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int nullInput = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nullInput < 0) return std::nullopt;
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(nullInput);
        return std::nullopt;
    }
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        endWithParent(parent);
        // The chooser must not read our standard input: scripts may be arriving there.
        if (dup2(nullInput, STDIN_FILENO) < 0 || dup2(output[1], STDOUT_FILENO) < 0) _exit(127);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(nullInput);
    close(output[1]);
    if (child < 0) {
        close(output[0]);
        return std::nullopt;
    }
    std::string answer;
    bool tooLong = false, cancelled = false;
    char buffer[4096];
    for (;;) {
        cancelled = cancel != nullptr && cancel->load(std::memory_order_relaxed);
        if (cancelled) break;
        pollfd ready{output[0], POLLIN, 0};
        const int polled = poll(&ready, 1, 50);
        if (polled == 0 || (polled < 0 && errno == EINTR)) continue;
        if (polled < 0) break;
        const ssize_t got = read(output[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        // Keep draining past the limit so the child never blocks on a full pipe.
        if (answer.size() + static_cast<std::size_t>(got) > kMaxAnswerBytes) tooLong = true;
        else answer.append(buffer, static_cast<std::size_t>(got));
    }
    close(output[0]);
    if (cancelled) kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return std::nullopt;
    }
    if (cancelled || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || tooLong) return std::nullopt;
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer;
}

// A chooser's answer: a path it printed, else nullopt.
std::optional<std::string> chosenPath(std::optional<std::string> printed) {
    if (printed && printed->empty()) return std::nullopt;
    return printed;
}

// A glob pattern that matches its letters in either case: "*.3ds" becomes "*.3[dD][sS]".
std::string caselessPattern(const std::string& pattern) {
    std::string caseless;
    for (const char c : pattern) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalpha(u)) {
            caseless += '[';
            caseless += static_cast<char>(std::tolower(u));
            caseless += static_cast<char>(std::toupper(u));
            caseless += ']';
        } else {
            caseless += c;
        }
    }
    return caseless;
}

std::string joinedPatterns(const FileFilter& filter) {
    std::string joined;
    for (const std::string& pattern : filter.patterns) {
        if (!joined.empty()) joined += ' ';
        joined += caselessPattern(pattern);
    }
    return joined;
}

std::vector<std::string> zenityArguments(const std::string& title, const std::vector<FileFilter>& filters,
                                         const std::string& folder, bool save) {
    std::vector<std::string> arguments{"zenity", "--file-selection"};
    if (save) {
        arguments.push_back("--save");
        arguments.push_back("--confirm-overwrite");
    }
    if (!title.empty()) {
        arguments.push_back("--title");
        arguments.push_back(title);
    }
    // A name ending in '/' opens that folder with no file chosen yet.
    if (!folder.empty()) arguments.push_back("--filename=" + folder + (folder.back() == '/' ? "" : "/"));
    for (const FileFilter& filter : filters) {
        arguments.push_back("--file-filter");
        arguments.push_back(filter.name + " | " + joinedPatterns(filter));
    }
    return arguments;
}

// kdialog takes all filters in one argument: "PATTERNS|NAME" lines, the first one selected. Its
// save chooser asks before replacing a file by itself.
std::vector<std::string> kdialogArguments(const std::string& title, const std::vector<FileFilter>& filters,
                                          const std::string& folder, bool save) {
    std::vector<std::string> arguments{"kdialog"};
    if (!title.empty()) {
        arguments.push_back("--title");
        arguments.push_back(title);
    }
    std::string filterText;
    for (const FileFilter& filter : filters) {
        if (!filterText.empty()) filterText += '\n';
        filterText += joinedPatterns(filter) + "|" + filter.name;
    }
    arguments.push_back(save ? "--getsavefilename" : "--getopenfilename");
    arguments.push_back(folder.empty() ? "." : folder);
    if (!filterText.empty()) arguments.push_back(filterText);
    return arguments;
}

}  // namespace

std::optional<std::optional<std::string>> takeQueuedAnswer(DialogAnswers& answers) {
    if (answers.queued.empty()) return std::nullopt;
    std::optional<std::string> answer = answers.queued.front();
    answers.queued.erase(answers.queued.begin());
    return answer;
}

ChooserAnswer runChooser(const ChooserRequest& request, const std::atomic<bool>* cancel) {
    if (const std::string zenity = findOnPath("zenity"); !zenity.empty())
        return {chosenPath(runProgram(
                    zenity, zenityArguments(request.title, request.filters, request.folder, request.save), cancel)),
                ""};
    if (const std::string kdialog = findOnPath("kdialog"); !kdialog.empty())
        return {chosenPath(runProgram(
                    kdialog, kdialogArguments(request.title, request.filters, request.folder, request.save), cancel)),
                ""};
    return {std::nullopt,
            "No file chooser was found (install zenity or kdialog). Pass the file on the command line instead."};
}

std::optional<bool> runQuestion(const std::string& text, const std::string& yes, const std::atomic<bool>* cancel) {
    if (const std::string zenity = findOnPath("zenity"); !zenity.empty())
        return runProgram(zenity,
                          {"zenity", "--question", "--title", "Ostrevan SSE3", "--text", text, "--ok-label", yes,
                           "--cancel-label", "Cancel"},
                          cancel)
            .has_value();
    if (const std::string kdialog = findOnPath("kdialog"); !kdialog.empty())
        return runProgram(kdialog, {"kdialog", "--title", "Ostrevan SSE3", "--warningcontinuecancel", text,
                                    "--continue-label", yes},
                          cancel)
            .has_value();
    return std::nullopt;
}

bool askInABox(const std::string& text, const std::string& yes) {
    std::string error;
    const SdlLibrary* sdl = sdlLibrary(error);
    if (sdl == nullptr) return false;
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "Cancel"},
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, yes.c_str()},
    };
    const SDL_MessageBoxData box{SDL_MESSAGEBOX_WARNING, nullptr, "Ostrevan SSE3", text.c_str(), 2, buttons, nullptr};
    int chosen = 0;
    return sdl->SDL_ShowMessageBox(&box, &chosen) == 0 && chosen == 1;
}

std::string terminalText(const std::string& text, bool keepLineBreaks) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 0x20 && byte != 0x7f) || (keepLineBreaks && c == '\n')) {
            out += c;
            continue;
        }
        constexpr char kHex[] = "0123456789abcdef";
        out += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    }
    return out;
}

}  // namespace ostrevan
