#include "app/command_line.h"

#include <charconv>

#include "app/shown_text.h"
#include "scene/object_file.h"
#include "platform/threads.h"

namespace ostrevan {

namespace {

bool parseSize(const std::string& text, int& width, int& height) {
    const auto cross = text.find('x');
    if (cross == std::string::npos) return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto first = std::from_chars(begin, begin + cross, width);
    auto second = std::from_chars(begin + cross + 1, end, height);
    return first.ec == std::errc() && first.ptr == begin + cross && second.ec == std::errc() &&
           second.ptr == end && cross > 0 && width > 0 && height > 0;
}

}  // namespace

bool parseCommandLine(const std::vector<std::string>& arguments, Options& options, std::string& error) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= arguments.size()) {
                error = "option " + argument + " needs a value";
                return false;
            }
            out = arguments[++i];
            return true;
        };
        if (argument == "--screen") {
            std::string size;
            int w = 0, h = 0;
            if (!value(size)) return false;
            if (!parseSize(size, w, h)) {
                error = "bad screen size '" + shownText(size) + "' (expected WxH, e.g. 1280x1024)";
                return false;
            }
            options.screenWidth = w;
            options.screenHeight = h;
        } else if (argument == "--threads") {
            std::string count;
            if (!value(count)) return false;
            int n = 0;
            const auto parsed = std::from_chars(count.data(), count.data() + count.size(), n);
            if (parsed.ec != std::errc() || parsed.ptr != count.data() + count.size() || n < 1 ||
                n > kMaxThreads) {
                error = "bad thread count '" + shownText(count) + "' (expected 1 to " + std::to_string(kMaxThreads) + ")";
                return false;
            }
            options.threads = n;
        } else if (argument == "--headless") {
            options.headless = true;
        } else if (argument == "--script") {
            if (!value(options.scriptPath)) return false;
        } else if (argument == "--texture") {
            if (!value(options.texturePath)) return false;
        } else if (argument == "--formats") {
            options.formats = true;
        } else if (argument == "--help") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument.size() > 1 && argument[0] == '-') {
            error = "unknown option '" + shownText(argument) + "'";
            return false;
        } else if (!options.objectPath.empty()) {
            error = "more than one object file: '" + shownText(argument) + "'";
            return false;
        } else {
            options.objectPath = argument;
        }
    }
    return true;
}

namespace {

// The words after `heading`, in lines of at most 96 characters indented by two spaces.
std::string wrappedList(const std::string& heading, const std::vector<std::string>& words) {
    std::string text = heading + "\n", line = " ";
    for (const std::string& word : words) {
        if (line.size() + 1 + word.size() > 96) {
            text += line + "\n";
            line = " ";
        }
        line += " " + word;
    }
    return text + line + "\n";
}

}  // namespace

std::string usageText() {
    return "usage: ostrevan [--screen WxH] [--threads N] [--headless] [--script FILE] "
           "[--texture FILE] [--formats] [--help] [--version] [OBJECT-FILE]\n"
           "  --screen WxH    lay out for this screen size (headless: 1280x1024); a window then\n"
           "                  opens at that size instead of filling the desktop\n"
           "  --threads N     render with N threads (default: the usable processors, at most " +
           std::to_string(kMaxDefaultThreads) + ")\n"
           "  --headless      render off-screen, without a window\n"
           "  --script FILE   read input commands from FILE ('-' for standard input)\n"
           "  --texture FILE  start with this texture: an image or a raw 512 x 512 RGB file\n"
           "  --formats       list the file formats and stop\n"
           "  OBJECT-FILE     the object to open; without it a file chooser asks\n\n" +
           formatsText();
}

std::string formatsText() {
    return wrappedList("Objects opened (by the file name's extension, any letter case):", objectExtensions()) +
           wrappedList("Objects saved by S (the extension chooses the format):", saveExtensions()) +
           wrappedList("Textures (resampled to 512 x 512), and raw 512 x 512 RGB files of at least 786432 bytes:",
                       {"png", "jpg", "jpeg", "bmp", "tga", "gif"});
}

}  // namespace ostrevan
