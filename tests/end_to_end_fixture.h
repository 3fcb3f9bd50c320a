#pragma once
// Running the real program through the headless backend, as a user would, in a scratch folder
// that each test gets to itself and that is removed afterwards.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace ostrevan {

struct ProgramRun {
    int status;          // the exit status, or -1 when the program was ended by a signal
    std::string output;  // standard output and standard error together
};

// Runs the program in `folder` with `arguments` (already quoted for the shell) and `script` on
// standard input. `prefix` goes before the program on the command line: an environment setting
// such as "OSTREVAN_GUARD_PAGES=1" or a command such as "timeout 30".
inline ProgramRun runProgram(const std::string& arguments, const std::string& script,
                             const std::filesystem::path& folder, const std::string& prefix = "") {
    const std::filesystem::path scriptFile = folder / "script.txt";
    std::ofstream(scriptFile) << script;
    const std::string command = "cd '" + folder.string() + "' && " + prefix + " '" + OSTREVAN_BINARY +
                                "' " + arguments + " < '" + scriptFile.string() + "' 2>&1";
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

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("ostrevan-e2e-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::string sample(const char* name) { return std::string("'") + OSTREVAN_SOURCE_DIR + "/samples/" + name + "'"; }
    std::filesystem::path folder;
};

}  // namespace ostrevan
