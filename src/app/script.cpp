#include "app/script.h"

#include <cctype>
#include <charconv>
#include <sstream>

#include "app/shown_text.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace ostrevan {

namespace {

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
    if (name.size() >= 2 && name[0] == 'F' && parseInt(name.substr(1), 1, 12, n))
        return static_cast<std::uint16_t>(vk::F1 + n - 1);
    return 0;
}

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

bool parseScript(const std::string& text, std::vector<ScriptLine>& lines, std::string& error) {
    std::istringstream input(text);
    std::string raw;
    int number = 0;
    while (std::getline(input, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        auto bad = [&](const std::string& why) {
            error = "script line " + std::to_string(number) + ": " + why + ": '" + shownText(raw) + "'";
            return false;
        };
        if (raw.size() > kMaxScriptLineBytes)
            return bad("longer than " + std::to_string(kMaxScriptLineBytes) + " bytes");
        std::string line = raw.substr(0, raw.find('#'));
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        ScriptLine out{};
        const std::string& verb = w[0];
        auto point = [&](ScriptAction action) {
            out.action = action;
            return w.size() == 3 && parseInt(w[1], -32768, 32767, out.x) &&
                   parseInt(w[2], -32768, 32767, out.y);
        };
        bool ok = true;
        if (verb == "key") {
            out.action = ScriptAction::Key;
            ok = (w.size() == 2 || w.size() == 3) &&
                 (out.key = keyCodeForName(stripModifiers(w[1], out.ctrl, out.shift))) != 0 &&
                 (w.size() == 2 || parseInt(w[2], 1, 100000, out.count));
        } else if (verb == "press") {
            ok = point(ScriptAction::Press);
        } else if (verb == "release") {
            ok = point(ScriptAction::Release);
        } else if (verb == "move") {
            ok = point(ScriptAction::Move);
        } else if (verb == "rpress") {
            ok = point(ScriptAction::RightPress);
        } else if (verb == "rrelease") {
            ok = point(ScriptAction::RightRelease);
        } else if (verb == "mpress") {
            // A trailing SHIFT holds Shift at the press: the drag pans instead of orbiting.
            out.shift = w.size() == 4 && upper(w[3]) == "SHIFT";
            if (out.shift) w.pop_back();
            ok = point(ScriptAction::MiddlePress);
        } else if (verb == "mrelease") {
            ok = point(ScriptAction::MiddleRelease);
        } else if (verb == "wheel") {
            out.action = ScriptAction::Wheel;
            ok = w.size() == 4 && parseInt(w[1], -32768, 32767, out.x) && parseInt(w[2], -32768, 32767, out.y) &&
                 parseInt(w[3], -1000, 1000, out.count) && out.count != 0;
        } else if (verb == "resize") {
            out.action = ScriptAction::Resize;
            ok = w.size() == 3 && parseInt(w[1], kMinClientWidth, kMaxClientSize, out.x) &&
                 parseInt(w[2], kMinClientHeight, kMaxClientSize, out.y);
        } else if (verb == "frames") {
            out.action = ScriptAction::Frames;
            ok = w.size() == 2 && parseInt(w[1], 0, 100000000, out.count);
        } else if (verb == "shot") {
            out.action = ScriptAction::Shot;
            out.text = restAfterWord(line);
            ok = !out.text.empty();
        } else if (verb == "drop" || verb == "save") {
            out.action = verb == "drop" ? ScriptAction::Drop : ScriptAction::Save;
            out.text = restAfterWord(line);
            ok = !out.text.empty();
        } else if (verb == "dialog") {
            out.action = ScriptAction::Dialog;
            out.text = restAfterWord(line);
            out.cancel = out.text == "cancel";
            ok = !out.text.empty();
        } else if (verb == "stats" || verb == "status" || verb == "quit") {
            out.action = verb == "stats" ? ScriptAction::Stats : verb == "status" ? ScriptAction::Status : ScriptAction::Quit;
            ok = w.size() == 1;
        } else {
            return bad("unknown command");
        }
        if (!ok) return bad("bad arguments");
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
    if (text.size() > kMaxScriptBytes) {
        error = "the script '" + shownText(path) + "' is longer than " + std::to_string(kMaxScriptBytes) + " bytes";
        return false;
    }
    return parseScript(text, lines, error);
}

}  // namespace ostrevan
