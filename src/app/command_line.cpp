/*
 * Turns the arguments into an Options record and writes the texts that explain them.
 * parseCommandLine goes once from left to right, checks each value as it is read, and leaves the
 * rules that join several options to the end, because options may come in any order. The first
 * failure stops the parse with false and a message in error; options then holds whatever was set
 * before it. Values typed by the user pass through shownText before they enter a message. The
 * usage and format texts are only built here, and the caller prints them.
 */
#include "app/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "app/shown_text.h"
#include "render/viewport.h"
#include "scene/object_file.h"
#include "scene/up_axis.h"
#include "platform/threads.h"

namespace ostrevan {

namespace {

// Reads "WxH" with a small x. Without an x it returns before touching width and height, which
// --size relies on when it tries the text as a single number next. A failure further on may leave
// one side already written: "640x" sets width to 640 and then fails on the empty height.
bool parseSize(const std::string& text, int& width, int& height) {
    const auto cross = text.find('x');
    if (cross == std::string::npos) return false;
    const char* begin = text.data();
    const char* end = begin + text.size();
    auto first = std::from_chars(begin, begin + cross, width);
    auto second = std::from_chars(begin + cross + 1, end, height);
    // Each number must end exactly where its part ends, so "10x20px" and "10x20x30" fail at the
    // second pointer test. from_chars accepts a minus sign, hence the tests for more than 0, and
    // it skips no leading blanks. There is no upper limit here; callers apply their own.
    return first.ec == std::errc() && first.ptr == begin + cross && second.ec == std::errc() &&
           second.ptr == end && cross > 0 && width > 0 && height > 0;
}

// A whole decimal integer within first..last.
bool parseInteger(const std::string& text, int first, int last, int& value) {
    // The value is written before the range is tested: "300" for 0..255 returns false but leaves
    // 300 in it. Empty text and numbers too large for an int fail in from_chars and leave the
    // value alone. Callers that must not keep a refused number pass a local variable.
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, value);
    return parsed.ec == std::errc() && parsed.ptr == end && value >= first && value <= last;
}

// A finite decimal number, the whole text.
bool parseNumber(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    const auto parsed = std::from_chars(text.data(), end, value);
    // from_chars also reads "inf" and "nan" as numbers, so the finite test is needed besides the
    // test that the whole text was used.
    return parsed.ec == std::errc() && parsed.ptr == end && std::isfinite(value);
}

// The options that only pictures take, and those that pictures cannot take.
bool checkPictureOptions(const Options& options, const std::vector<std::string>& pictureOnly, std::string& error) {
    // An empty output name is the sign of a window or headless run. Of the picture options given,
    // the message names the first in the order typed.
    if (options.picture.output.empty()) {
        // The window takes a background colour too, but it has nothing to show through.
        if (options.picture.background.transparent) {
            error = "--background none needs --output: a window shows a colour";
            return false;
        }
        if (pictureOnly.empty()) return true;
        error = "option " + pictureOnly.front() + " needs --output";
        return false;
    }
    // screenWidth stands for the whole --screen option, since the parser sets width and height
    // together.
    if (options.headless || options.screenWidth || !options.scriptPath.empty()) {
        error = "--output renders without a window: --headless, --screen and --script do not go with it";
        return false;
    }
    if (options.objectPaths.empty()) {
        error = "--output needs at least one object file";
        return false;
    }
    // A longest other than 0 takes precedence over width and height, which may still hold their
    // defaults or an earlier --size. For example, --size 3000 with --aa 2 gives 6000 and passes
    // the limit of 8192, while --aa 3 gives 9000 and is refused. The product stays far within an
    // int because both factors were limited during parsing.
    const PictureOptions& picture = options.picture;
    const int longest = picture.longest ? picture.longest : std::max(picture.width, picture.height);
    if (longest * picture.samples > kMaxPictureSide) {
        error = "the picture is too large: its longer side times --aa may be at most " +
                std::to_string(kMaxPictureSide);
        return false;
    }
    return true;
}

}  // namespace

// The result is assigned only when the whole text is good, so a refused text leaves the caller's
// background as it was.
bool parseBackground(const std::string& text, Background& background, std::string& error) {
    if (text == "none") {
        background = Background{true, 0};
        return true;
    }
    std::uint32_t colour = 0;
    std::size_t at = 0;
    for (int channel = 0; channel < 3; ++channel) {
        // The first two channels end at a comma and the third takes all the rest. A fourth number
        // therefore lands in the third piece, "3,4" for "1,2,3,4", and parseInteger refuses it. A
        // missing number gives an empty piece, which is refused too.
        const std::size_t comma = channel < 2 ? text.find(',', at) : text.size();
        int value = 0;
        if (comma == std::string::npos || !parseInteger(text.substr(at, comma - at), 0, 255, value)) {
            error = "bad background '" + shownText(text) + "' (expected R,G,B with each 0 to 255, or none)";
            return false;
        }
        // Each channel pushes the earlier ones up by 8 bits: "255,128,0" goes through 0xFF and
        // 0xFF80 to 0xFF8000, which is the 0x00RRGGBB order of Background.
        colour = colour << 8 | static_cast<std::uint32_t>(value);
        at = comma + 1;
    }
    background = Background{false, colour};
    return true;
}

// The smallest screen grows with the scale because the panel and the bottom strip do, while the
// greatest height shrinks by the scaled name strip. The width limit does not depend on the scale,
// and the scale is named only above 1.
std::string screenSizeError(int scale) {
    return "The screen must be at least " + std::to_string(kPanelWidth * scale + kMinViewport) + " by " +
           std::to_string(kBottomStrip * scale + kMinViewport) + " pixels (and at most " +
           std::to_string(kMaxScreenWidth) + " by " + std::to_string(kMaxClientSize - kNameStripHeight * scale) +
           ")" + (scale > 1 ? " at --scale " + std::to_string(scale) : std::string()) +
           ": smaller ones leave no room for the viewport";
}

// An option given twice keeps its last value, while object names add up. Options that take effect
// only with --output are noted in pictureOnly even when their value is the default, so that
// checkPictureOptions can refuse them for a window.
bool parseCommandLine(const std::vector<std::string>& arguments, Options& options, std::string& error) {
    PictureOptions& picture = options.picture;
    std::vector<std::string> pictureOnly;  // the picture options given, in order
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Moves i on to the value, so the loop's own step continues behind it; argument still
        // refers to the option's name. The next word is taken whatever it looks like: "--script -"
        // works, and "--script --headless" reads a script called "--headless".
        auto value = [&](std::string& out) {
            if (i + 1 >= arguments.size()) {
                error = "option " + argument + " needs a value";
                return false;
            }
            out = arguments[++i];
            return true;
        };
        // The option's value as a whole number first..last; false with a message naming what it
        // counts otherwise.
        auto integer = [&](const char* what, int first, int last, int& out, const char* unit = "") {
            // The message is put together from the parts: "--model 16" gives "bad shading model
            // '16' (expected 0 to 15)". The unit follows the upper limit directly, so it has to
            // bring its own leading space.
            std::string text;
            if (!value(text)) return false;
            if (parseInteger(text, first, last, out)) return true;
            error = std::string("bad ") + what + " '" + shownText(text) + "' (expected " + std::to_string(first) +
                    " to " + std::to_string(last) + unit + ")";
            return false;
        };
        if (argument == "--screen") {
            std::string size;
            int w = 0, h = 0;
            if (!value(size)) return false;
            if (!parseSize(size, w, h)) {
                error = "bad screen size '" + shownText(size) + "' (expected WxH, e.g. 1280x1024)";
                return false;
            }
            // The viewport is made only to learn whether the layout accepts this size, and is then
            // dropped. The message quotes the limits at scale 1, since a --scale may still follow.
            if (!makeViewport(w, h)) {
                error = "bad screen size '" + shownText(size) + "': " + screenSizeError();
                return false;
            }
            options.screenWidth = w;
            options.screenHeight = h;
        } else if (argument == "--threads") {
            // The number goes through a local variable so that a refused one never reaches the
            // optional, which stays unset until a good value is read. --scale, --import-memory and
            // --model do the same.
            int n = 0;
            if (!integer("thread count", 1, kMaxThreads, n)) return false;
            options.threads = n;
        } else if (argument == "--scale") {
            int n = 0;
            if (!integer("scale", 1, kMaxScale, n)) return false;
            options.scale = n;
        } else if (argument == "--import-memory") {
            int n = 0;
            if (!integer("import memory", 1, kMaxImportMemory, n, " MiB")) return false;
            options.importMemory = n;
        } else if (argument == "--output") {
            if (!value(picture.output)) return false;
            // An empty name has to be refused here, because further on an empty output means that
            // no picture was asked for.
            if (picture.output.empty()) {
                error = "--output needs a file name";
                return false;
            }
        } else if (argument == "--size") {
            std::string size;
            if (!value(size)) return false;
            pictureOnly.push_back(argument);
            // Clearing longest lets a later WxH replace an earlier N. The order of the two
            // attempts matters: "900" has no x, so parseSize leaves width and height alone and
            // parseInteger puts 900 into longest.
            picture.longest = 0;
            if (!parseSize(size, picture.width, picture.height) &&
                !parseInteger(size, 1, kMaxPictureSide, picture.longest)) {
                error = "bad picture size '" + shownText(size) + "' (expected WxH or N, each 1 to " +
                        std::to_string(kMaxPictureSide) + ")";
                return false;
            }
            // parseSize checks only that the sides are above 0, so the upper limit for WxH is
            // applied here; N was already limited by parseInteger.
            if (picture.width > kMaxPictureSide || picture.height > kMaxPictureSide) {
                error = "bad picture size '" + shownText(size) + "' (each side at most " +
                        std::to_string(kMaxPictureSide) + ")";
                return false;
            }
        } else if (argument == "--model") {
            pictureOnly.push_back(argument);
            int n = 0;
            if (!integer("shading model", 0, 15, n)) return false;
            picture.model = n;
        } else if (argument == "--view") {
            std::string view;
            if (!value(view)) return false;
            pictureOnly.push_back(argument);
            const std::size_t comma = view.find(',');
            double azimuth = 0, elevation = 0;
            // The tests run from left to right, so the elevation is compared only once it has been
            // read. The azimuth may be any finite number, also negative or beyond a full turn.
            // "30,20" gives azimuth 30 and elevation 20; a second comma fails as part of the
            // elevation.
            if (comma == std::string::npos || !parseNumber(view.substr(0, comma), azimuth) ||
                !parseNumber(view.substr(comma + 1), elevation) || elevation < -90 || elevation > 90) {
                error = "bad view '" + shownText(view) + "' (expected AZ,EL in degrees, EL -90 to 90)";
                return false;
            }
            picture.azimuth = azimuth;
            picture.elevation = elevation;
        } else if (argument == "--aa") {
            pictureOnly.push_back(argument);
            if (!integer("--aa", 1, kMaxSamples, picture.samples)) return false;
        } else if (argument == "--background") {
            // Not added to pictureOnly, because a window takes a colour too; checkPictureOptions
            // refuses only the transparent case there.
            std::string background;
            if (!value(background)) return false;
            if (!parseBackground(background, picture.background, error)) return false;
        } else if (argument == "--turntable") {
            pictureOnly.push_back(argument);
            if (!integer("frame count", 1, kMaxTurntableFrames, picture.turntable)) return false;
        } else if (argument == "--headless") {
            options.headless = true;
        } else if (argument == "--script") {
            if (!value(options.scriptPath)) return false;
        } else if (argument == "--texture") {
            if (!value(options.texturePath)) return false;
        } else if (argument == "--up") {
            std::string axis;
            if (!value(axis)) return false;
            // An unknown axis leaves the optional empty, and that is the test for the error.
            options.up = parseUpAxis(axis);
            if (!options.up) {
                error = "bad up axis '" + shownText(axis) + "' (expected +X, -X, +Y, -Y, +Z or -Z)";
                return false;
            }
        } else if (argument == "--formats") {
            options.formats = true;
        } else if (argument == "--help" || argument == "-h") {
            // Only sets a flag: the parse goes on, so a bad argument after --help still makes the
            // whole call fail.
            options.help = true;
        } else if (argument == "--version") {
            // A lone "-" is too short to count as an option and is kept as an object name. A file
            // whose name begins with a dash can be given with a folder in front, as in
            // "./-part.obj".
            options.version = true;
        } else if (argument.size() > 1 && argument[0] == '-') {
            error = "unknown option '" + shownText(argument) + "'";
            return false;
        } else {
            options.objectPaths.push_back(argument);
        }
    }
    // This has to wait for the end of the loop, since --output may come after the object names.
    // Without it the second name is the one reported.
    if (options.picture.output.empty() && options.objectPaths.size() > 1) {
        error = "more than one object file: '" + shownText(options.objectPaths[1]) + "'";
        return false;
    }
    if (!options.objectPaths.empty()) options.objectPath = options.objectPaths.front();
    return checkPictureOptions(options, pictureOnly, error);
}

namespace {

// The words after `heading`, in lines of at most 96 characters indented by two spaces.
std::string wrappedList(const std::string& heading, const std::vector<std::string>& words) {
    // The line starts with one space and each word adds another before itself, which makes the
    // indent of two.
    std::string text = heading + "\n", line = " ";
    for (const std::string& word : words) {
        // The 1 counts the space before the word. A word too long for any line is not split but
        // stands whole on its own line.
        if (line.size() + 1 + word.size() > 96) {
            text += line + "\n";
            line = " ";
        }
        line += " " + word;
    }
    // The loop writes a line out only when the next word does not fit, so the last one is added
    // here.
    return text + line + "\n";
}

}  // namespace

// Apart from the default thread limit and the format lists, the ranges and defaults are typed into
// the text. A change to a constant such as kMaxSamples or to a default in PictureOptions needs the
// same change here.
std::string usageText() {
    return "usage: ostrevan [--screen WxH] [--scale N] [--threads N] [--headless] [--script FILE] "
           "[--texture FILE] [--up AXIS] [--import-memory MIB] [--formats] [-h|--help] [--version]\n"
           "       [OBJECT-FILE]\n"
           "  --screen WxH    lay out for this screen size (headless: 1280x1024); a window then\n"
           "                  opens at that size instead of filling the desktop\n"
           "  --scale N       draw the panels, the name strip and the key overlay N times as large,\n"
           "                  1 to 4 (default: the desktop's scale; headless: 1)\n"
           "  --threads N     render with N threads (default: the usable processors, at most " +
           std::to_string(kMaxDefaultThreads) + ")\n"
           "  --headless      render off-screen, without a window\n"
           "  --script FILE   read input commands from FILE ('-' for standard input)\n"
           "  --texture FILE  start with this texture: an image or a raw 512 x 512 RGB file\n"
           "  --up AXIS       the object's up axis (+X, -X, +Y, -Y, +Z or -Z) for every file opened;\n"
           "                  default: +Y, or the file's own (FBX); .3ds and .asc: -Y\n"
           "  --import-memory MIB  the memory the importer and the image decoder may take (default:\n"
           "                  4096 or half the physical memory, the smaller); a file that needs more\n"
           "                  is refused\n"
           "  --formats       list the file formats and stop\n"
           "  OBJECT-FILE     the object to open; without it a file chooser asks\n\n"
           "       ostrevan --output FILE [--size WxH | --size N] [--model N] [--up AXIS] [--view AZ,EL]\n"
           "                [--aa N] [--background R,G,B | none] [--turntable N] OBJECT...\n"
           "  --output FILE   write the picture of each object as a PNG and stop, with no window and no\n"
           "                  display; '-' for standard output; {name} (the file's name without its\n"
           "                  extension), {index} (its position) and {frame} (of --turntable) fill in\n"
           "  --size WxH | N  the picture's size (default 1024x768); N: N on the longer side, the\n"
           "                  object's aspect kept\n"
           "  --model N       the shading model, 0 to 15 (default: the file's own look where it has\n"
           "                  colours or images of its own, else 15)\n"
           "  --view AZ,EL    turn about the up axis and elevation, in degrees (default: the start\n"
           "                  view: imported files 0,20, .3ds and .asc 0,0)\n"
           "  --aa N          N x N samples a pixel, 1 to 4, for smooth edges\n"
           "  --background C  R,G,B (each 0 to 255) or none for transparency (default black)\n"
           "  --turntable N   N pictures of one whole turn about the up axis\n\n" +
           formatsText();
}

// The object lists come from the object file code and follow it, while the texture endings are
// typed here. The byte count is 512 x 512 pixels of 3 bytes, 786432.
std::string formatsText() {
    return wrappedList("Objects opened (by the file name's extension, any letter case):", objectExtensions()) +
           wrappedList("Objects saved by S (the extension chooses the format):", saveExtensions()) +
           wrappedList("Textures (resampled to 512 x 512), and raw 512 x 512 RGB files of at least 786432 bytes:",
                       {"png", "jpg", "jpeg", "bmp", "tga", "gif"});
}

}  // namespace ostrevan
