/*
 * Turns script text into a list of ScriptLine records, stopping at the first line it cannot
 * accept. readScript loads the text within the size bounds and hands it to parseScript, which cuts
 * off each line's comment, splits the rest into words and looks the first one up in
 * kScriptCommands. The reader named in that table entry then checks the arguments and fills the
 * record. No state is kept between calls.
 */
#include "app/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

#include "app/shown_text.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace ostrevan {

namespace {

// The whole word must be the number: "12x" stops before the end and fails, as do an empty word and
// "+5", since from_chars takes no plus sign. An out-of-range number returns false but has already
// been stored in value.
bool parseInt(const std::string& word, int low, int high, int& value) {
    const char* end = word.data() + word.size();
    const auto result = std::from_chars(word.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && value >= low && value <= high;
}

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The rest of a line after its first word, without surrounding blanks (paths may hold spaces).
std::string restAfterWord(const std::string& line) {
    // Inner blanks survive: "shot  my file.png " gives "my file.png". A line with nothing after
    // its first word gives an empty string, which pathArgument refuses.
    std::size_t at = line.find_first_not_of(" \t");
    at = line.find_first_of(" \t", at);
    if (at == std::string::npos) return {};
    at = line.find_first_not_of(" \t", at);
    if (at == std::string::npos) return {};
    const std::size_t last = line.find_last_not_of(" \t\r");
    return line.substr(at, last - at + 1);
}

}  // namespace

std::uint16_t keyCodeForName(const std::string& rawName) {
    const std::string name = upper(rawName);
    // The virtual-key codes of the letters equal their upper-case ASCII codes. A lone "F" is taken
    // here, before the function keys are tried.
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return static_cast<std::uint16_t>(name[0]);
    if (name == "SPACE") return vk::Space;
    if (name == "TAB") return vk::Tab;
    if (name == "ESCAPE") return vk::Escape;
    if (name == "ADD") return vk::Add;
    if (name == "SUBTRACT") return vk::Subtract;
    if (name == "PLUS") return vk::Plus;
    if (name == "MINUS") return vk::Minus;
    if (name == "5") return vk::Digit5;
    int n = 0;
    // The F keys have consecutive codes, so "F5" gives n = 5 and F1 + 4.
    if (name.size() >= 2 && name[0] == 'F' && parseInt(name.substr(1), 1, 12, n))
        return static_cast<std::uint16_t>(vk::F1 + n - 1);
    // Zero means no such key; keyArguments refuses the line on it.
    return 0;
}

// Sets the flags but never clears them, so the caller must start them at false. "ctrl+Shift+f5"
// loses five characters, then six, and returns "f5" in its own case. The size tests leave a bare
// "CTRL+" whole, and keyCodeForName then finds no key for it.
std::string stripModifiers(const std::string& name, bool& ctrl, bool& shift) {
    std::string rest = name;
    for (bool more = true; more;) {
        const std::string head = upper(rest.substr(0, 6));
        more = false;
        if (head.starts_with("CTRL+") && rest.size() > 5) {
            ctrl = more = true;
            rest.erase(0, 5);
        } else if (head == "SHIFT+" && rest.size() > 6) {
            shift = more = true;
            rest.erase(0, 6);
        }
    }
    return rest;
}

namespace {

using Words = std::vector<std::string>;

// Argument readers of the command table: each checks a line's words (the command word first)
// and fills the line's fields; `rest` is the line after the command word, for paths.
bool noArguments(const Words& w, const std::string&, ScriptLine&) { return w.size() == 1; }

bool keyArguments(const Words& w, const std::string&, ScriptLine& out) {
    // Without a third word, count keeps its default of 1.
    return (w.size() == 2 || w.size() == 3) && (out.key = keyCodeForName(stripModifiers(w[1], out.ctrl, out.shift))) != 0 &&
           (w.size() == 2 || parseInt(w[2], 1, 100000, out.count));
}

bool pointArguments(const Words& w, const std::string&, ScriptLine& out) {
    return w.size() == 3 && parseInt(w[1], -32768, 32767, out.x) && parseInt(w[2], -32768, 32767, out.y);
}

// A middle press may end in SHIFT: Shift held at the press, so that the drag pans.
bool middlePressArguments(const Words& w, const std::string& rest, ScriptLine& out) {
    // A fourth word other than SHIFT stays in the list, and pointArguments then fails on the word
    // count.
    out.shift = w.size() == 4 && upper(w[3]) == "SHIFT";
    return pointArguments(out.shift ? Words(w.begin(), w.end() - 1) : w, rest, out);
}

bool wheelArguments(const Words& w, const std::string&, ScriptLine& out) {
    return w.size() == 4 && parseInt(w[1], -32768, 32767, out.x) && parseInt(w[2], -32768, 32767, out.y) &&
           parseInt(w[3], -1000, 1000, out.count) && out.count != 0;
}

bool sizeArguments(const Words& w, const std::string&, ScriptLine& out) {
    return w.size() == 3 && parseInt(w[1], kMinClientWidth, kMaxClientSize, out.x) &&
           parseInt(w[2], kMinClientHeight, kMaxClientSize, out.y);
}

bool countArguments(const Words& w, const std::string&, ScriptLine& out) {
    // Zero is accepted: stepScript goes straight on to the next line after "frames 0".
    return w.size() == 2 && parseInt(w[1], 0, 100000000, out.count);
}

bool pathArgument(const Words&, const std::string& rest, ScriptLine& out) {
    out.text = rest;
    return !out.text.empty();
}

bool dialogArgument(const Words& w, const std::string& rest, ScriptLine& out) {
    // Only the exact lower-case word cancels, so a file of that name has to be given as "./cancel"
    // or the like. The text is filled in either case; queueDialogAnswer looks at the flag first.
    out.cancel = rest == "cancel";
    return pathArgument(w, rest, out);
}

// Every script command: its word, what it does and the reader of its arguments.
struct ScriptCommand {
    const char* word;
    ScriptAction action;
    bool (*arguments)(const Words& words, const std::string& rest, ScriptLine& out);
};

// Command words match in lower case only, unlike key names.
constexpr ScriptCommand kScriptCommands[] = {
    {"key", ScriptAction::Key, keyArguments},
    {"press", ScriptAction::Press, pointArguments},
    {"release", ScriptAction::Release, pointArguments},
    {"move", ScriptAction::Move, pointArguments},
    {"rpress", ScriptAction::RightPress, pointArguments},
    {"rrelease", ScriptAction::RightRelease, pointArguments},
    {"mpress", ScriptAction::MiddlePress, middlePressArguments},
    {"mrelease", ScriptAction::MiddleRelease, pointArguments},
    {"wheel", ScriptAction::Wheel, wheelArguments},
    {"resize", ScriptAction::Resize, sizeArguments},
    {"frames", ScriptAction::Frames, countArguments},
    {"shot", ScriptAction::Shot, pathArgument},
    {"dialog", ScriptAction::Dialog, dialogArgument},
    {"drop", ScriptAction::Drop, pathArgument},
    {"save", ScriptAction::Save, pathArgument},
    {"stats", ScriptAction::Stats, noArguments},
    {"status", ScriptAction::Status, noArguments},
    {"wait", ScriptAction::Wait, noArguments},
    {"quit", ScriptAction::Quit, noArguments},
};

// The line without its comment: a '#' at the start or after a blank begins one; inside a word
// it is part of the word (a file name may hold one).
std::string withoutComment(const std::string& line) {
    // "shot a#1.png # first" becomes "shot a#1.png ", whose last blank restAfterWord trims.
    for (std::size_t at = 0; at < line.size(); ++at)
        if (line[at] == '#' && (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t')) return line.substr(0, at);
    return line;
}

}  // namespace

bool parseScript(const std::string& text, std::vector<ScriptLine>& lines, std::string& error) {
    std::istringstream input(text);
    std::string raw;
    int number = 0;
    while (std::getline(input, raw)) {
        ++number;
        // getline leaves the '\r' of a CRLF line end; it goes first so that it counts neither
        // towards the length nor in the message.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        auto bad = [&](const std::string& why) {
            error = "script line " + std::to_string(number) + ": " + why + ": '" + shownText(raw) + "'";
            return false;
        };
        // Measured before the comment is cut, so a long comment counts too.
        if (raw.size() > kMaxScriptLineBytes)
            return bad("longer than " + std::to_string(kMaxScriptLineBytes) + " bytes");
        const std::string line = withoutComment(raw);
        std::istringstream words(line);
        Words w;
        for (std::string word; words >> word;) w.push_back(word);
        // Blank and comment-only lines give no record but have been counted, so the number in a
        // message matches the text.
        if (w.empty()) continue;
        const auto command = std::ranges::find_if(kScriptCommands, [&](const ScriptCommand& c) { return w[0] == c.word; });
        if (command == std::end(kScriptCommands)) return bad("unknown command");
        // A fresh record for each line keeps modifiers and counts from carrying over.
        ScriptLine out{};
        out.action = command->action;
        if (!command->arguments(w, restAfterWord(line), out)) return bad("bad arguments");
        // Records are appended and stay in the list when a later line fails, so the caller must go
        // by the return value.
        lines.push_back(out);
    }
    return true;
}

bool readScript(const std::string& path, std::vector<ScriptLine>& lines, std::string& error) {
    std::string text;
    if (!readLines(path, kMaxScriptBytes, kMaxScriptLineBytes, text)) {
        error = "cannot read the script '" + shownText(path) + "'";
        return false;
    }
    // An over-long text is refused whole, so that no script runs only up to the point where
    // reading stopped.
    if (text.size() > kMaxScriptBytes) {
        error = "the script '" + shownText(path) + "' is longer than " + std::to_string(kMaxScriptBytes) + " bytes";
        return false;
    }
    return parseScript(text, lines, error);
}

}  // namespace ostrevan
