#pragma once
// The command line: ostrevan [--screen WxH] [--threads N] [--headless] [--script FILE] [--help]
// [--version] [OBJECT-FILE]
#include <optional>
#include <string>
#include <vector>

namespace ostrevan {

struct Options {
    std::optional<int> screenWidth, screenHeight;  // replaces the measured screen size
    std::optional<int> threads;  // 1..kMaxThreads frame workers; default: the usable processors
    bool headless = false;
    std::string scriptPath;   // "-" for standard input; empty for none
    bool help = false;
    bool version = false;
    std::string objectPath;   // answers the start-up object dialog; empty: ask
};

// Parses the arguments after the program name. False with a message naming the bad argument
// as shownText shows it.
bool parseCommandLine(const std::vector<std::string>& arguments, Options& options, std::string& error);

// The usage text printed by --help.
std::string usageText();

}  // namespace ostrevan
