#pragma once
// The command line: ostrevan [--screen WxH] [--threads N] [--headless] [--script FILE]
// [--texture FILE] [--up AXIS] [--import-memory MIB] [--formats] [--help] [--version]
// [OBJECT-FILE]
#include <optional>

inline constexpr int kMaxImportMemory = 1 << 20;  // MiB: 1 TiB
#include <string>
#include <vector>

namespace ostrevan {

struct Options {
    std::optional<int> screenWidth, screenHeight;  // replaces the measured screen size
    std::optional<int> threads;  // 1..kMaxThreads frame workers; default: the usable processors
    bool headless = false;
    std::string scriptPath;   // "-" for standard input; empty for none
    std::string texturePath;  // loaded as the texture at start-up; empty for none
    std::optional<int> up;    // the up axis of every object file opened; default: the file's
    std::optional<int> importMemory;  // MiB the importer and decoder children may take
    bool formats = false;
    bool help = false;
    bool version = false;
    std::string objectPath;   // answers the start-up object dialog; empty: ask
};

// Parses the arguments after the program name. False with a message naming the bad argument
// as shownText shows it; a --screen size outside the layout's limits gets screenSizeError().
bool parseCommandLine(const std::vector<std::string>& arguments, Options& options, std::string& error);

// Why a screen size cannot be laid out: the smallest and the largest screen.
std::string screenSizeError();

// The usage text printed by --help, the formats included.
std::string usageText();

// The file formats the program opens, saves and takes as textures, printed by --formats.
std::string formatsText();

}  // namespace ostrevan
