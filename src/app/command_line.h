#pragma once
// The command line: ostrevan [--screen WxH] [--scale N] [--threads N] [--headless]
// [--script FILE] [--texture FILE] [--up AXIS] [--import-memory MIB] [--formats] [-h|--help]
// [--version] [OBJECT-FILE], or, for pictures without a window, ostrevan --output FILE
// [--size WxH | --size N] [--model N] [--up AXIS] [--view AZ,EL] [--aa N]
// [--background R,G,B | none] [--turntable N] [--threads N]
// [--texture FILE] OBJECT...
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "render/setup.h"

namespace ostrevan {

// What fills the picture where no object is drawn: a colour (0x00RRGGBB) or transparency.
struct Background {
    bool transparent = false;
    std::uint32_t colour = 0;
};

inline constexpr int kMaxPictureSide = 8192;  // a picture's width and height, --aa samples included
inline constexpr int kMaxSamples = 4;         // --aa N: N x N samples a pixel
inline constexpr int kMaxTurntableFrames = 3600;
inline constexpr int kMaxImportMemory = 1 << 20;  // --import-memory, in MiB: 1 TiB

// The options of --output; meaningful only with it.
struct PictureOptions {
    std::string output;          // a file name with {name}, {index}, {frame}; "-": standard output
    int width = 1024, height = 768;
    int longest = 0;             // --size N: the longer side, the object's aspect kept; 0: W x H
    std::optional<int> model;    // the shading model; none: the file's own look, else kPhong
    std::optional<double> azimuth, elevation;  // --view, in degrees
    int samples = 1;             // --aa
    Background background;       // black: the viewport's own
    int turntable = 0;           // frames of one turn; 0: one still picture
};

struct Options {
    std::optional<int> screenWidth, screenHeight;  // replaces the measured screen size
    std::optional<int> scale;    // 1..kMaxScale: the panels' and the strip's scale; default: the desktop's
    std::optional<int> threads;  // 1..kMaxThreads frame workers; default: the usable processors
    bool headless = false;
    std::string scriptPath;   // "-" for standard input; empty for none
    std::string texturePath;  // loaded as the texture at start-up; empty for none
    std::optional<int> up;    // the up axis of every object file opened; default: the file's
    std::optional<int> importMemory;  // MiB the importer and image decoder children may take
    bool formats = false;
    bool help = false;
    bool version = false;
    std::string objectPath;   // answers the start-up object dialog; empty: ask
    std::vector<std::string> objectPaths;  // every object named (several only with --output)
    PictureOptions picture;   // picture.output empty: the window (or --headless) runs
};

// Parses the arguments after the program name. False with a message naming the bad argument
// as shownText shows it; a --screen size outside the layout's limits gets screenSizeError().
bool parseCommandLine(const std::vector<std::string>& arguments, Options& options, std::string& error);

// Reads "R,G,B" (each 0..255) or "none" (transparent). False with a message naming the text.
bool parseBackground(const std::string& text, Background& background, std::string& error);

// Why a screen size cannot be laid out at this scale of the panels: the smallest and the
// largest screen.
std::string screenSizeError(int scale = 1);

// The usage text printed by --help, the formats included.
std::string usageText();

// The file formats the program opens, saves and takes as textures, printed by --formats.
std::string formatsText();

}  // namespace ostrevan
