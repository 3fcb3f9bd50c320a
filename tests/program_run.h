#pragma once
// Runs the real program as a user would, from a temporary folder that each test owns.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ostrevan {

namespace fs = std::filesystem;

struct ProgramRun {
    int status;  // the exit status (128 + N after signal N), or -1 when the program could not run
    std::string output;  // standard output and standard error together
};

// Runs the program with `arguments` (already quoted for the shell) and `script` on standard input,
// in `folder`. `prefix` goes before the program on the command line: an environment setting such
// as "OSTREVAN_GUARD_PAGES=1" or a command such as "timeout 20".
inline ProgramRun runProgram(const std::string& arguments, const std::string& script, const fs::path& folder,
                             const std::string& prefix = "") {
    const fs::path scriptFile = folder / "script.txt";
    std::ofstream(scriptFile) << script;
    const std::string command = "cd '" + folder.string() + "' && " + prefix + " '" + OSTREVAN_BINARY + "' " +
                                arguments + " < '" + scriptFile.string() + "' 2>&1";
    ProgramRun run{-1, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

inline bool pngSize(const fs::path& path, unsigned& width, unsigned& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    width = image.width;
    height = image.height;
    png_image_free(&image);
    return true;
}

// A PNG's pixels as 0x00RRGGBB, top row first; empty when it cannot be read.
inline std::vector<std::uint32_t> readPng(const fs::path& path, unsigned& width, unsigned& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<std::uint32_t> pixels;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return pixels;
    image.format = PNG_FORMAT_BGRA;
    width = image.width;
    height = image.height;
    pixels.resize(std::size_t{width} * height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) pixels.clear();
    for (auto& p : pixels) p &= 0x00ffffffu;
    return pixels;
}

// The lines of `text`, without their line ends.
inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    return lines;
}

// A fresh folder named after the running test and the process (suites of several checkouts may
// run at once), removed at the end.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps runs of the same test (other builds on the machine) apart.
        folder = fs::temp_directory_path() /
                 ("ostrevan-e2e-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "-" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string sample(const char* name) { return std::string("'") + OSTREVAN_SOURCE_DIR + "/samples/" + name + "'"; }
    fs::path folder;
};

}  // namespace ostrevan
