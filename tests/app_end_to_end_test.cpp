// The real program driven through the headless backend with scripts, as a user would drive it.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int status;
    std::string output;
};

// Runs the program with `arguments` (already quoted for the shell) and `script` on standard input.
ProgramRun runProgram(const std::string& arguments, const std::string& script, const fs::path& folder) {
    const fs::path scriptFile = folder / "script.txt";
    std::ofstream(scriptFile) << script;
    const std::string command = "cd '" + folder.string() + "' && '" + OSTREVAN_BINARY + "' " + arguments +
                                " < '" + scriptFile.string() + "' 2>&1";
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

bool pngSize(const fs::path& path, unsigned& width, unsigned& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    width = image.width;
    height = image.height;
    png_image_free(&image);
    return true;
}

class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("ostrevan-e2e-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string sample(const char* name) { return std::string("'") + OSTREVAN_SOURCE_DIR + "/samples/" + name + "'"; }
    fs::path folder;
};

TEST_F(EndToEnd, HeadlessScriptWritesASnapshotOfTheWholeClientArea) {
    const ProgramRun run = runProgram("--headless --script - " + sample("icosahedron.3ds"),
                               "frames 3\nshot shot.png\nstats\n", folder);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("vertices 12 triangles 20"), std::string::npos) << run.output;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(pngSize(folder / "shot.png", width, height));
    EXPECT_EQ(width, 1280u);
    EXPECT_EQ(height, 1054u);  // the screen plus the 30-row name strip

    const ProgramRun small = runProgram("--headless --screen 1365x600 --script - " + sample("cube.asc"),
                                 "shot small.png\n", folder);
    ASSERT_EQ(small.status, 0) << small.output;
    ASSERT_TRUE(pngSize(folder / "small.png", width, height));
    EXPECT_EQ(width, 1364u);
    EXPECT_EQ(height, 630u);
}

TEST_F(EndToEnd, ExitStatusTellsFailureFromSuccess) {
    struct Case {
        const char* what;
        std::string arguments;
        std::string script;
        int status;
    };
    const Case cases[] = {
        {"bad option", "--headless --frobnicate", "", 2},
        {"bad script line", "--headless --script - " + sample("cube.3ds"), "frames 1\njump 3\n", 2},
        {"bad screen", "--headless --screen 400x768 " + sample("cube.3ds"), "", 1},
        {"missing object", "--headless nothing-here.3ds", "", 1},
        {"not an object", "--headless --script - script.txt", "frames 1\n", 1},
        {"cancelled dialog", "--headless", "", 0},
        {"escape quits", "--headless --script - " + sample("cube.3ds"), "key ESCAPE\nframes 100000000\n", 0},
        {"help", "--help", "", 0},
    };
    for (const Case& c : cases) {
        const ProgramRun run = runProgram(c.arguments, c.script, folder);
        EXPECT_EQ(run.status, c.status) << c.what << ": " << run.output;
    }
    const ProgramRun bad = runProgram("--headless --script - " + sample("cube.3ds"), "frames 1\njump 3\n", folder);
    EXPECT_NE(bad.output.find("line 2"), std::string::npos) << bad.output;
    const ProgramRun unreadable = runProgram("--headless --script - script.txt", "frames 1\n", folder);
    EXPECT_NE(unreadable.output.find("Not an 3d object file or read error."), std::string::npos)
        << unreadable.output;
}

}  // namespace
