// SDL2 and SDL2_image are loaded only by runs that show a window or decode an image; when they
// cannot be loaded the run says which library and why. The dynamic loader names each library it
// loads (in the program and in its worker processes) under LD_DEBUG=libs.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "image_files.h"
#include "program_run.h"

namespace ostrevan {
namespace {

bool writeBluePng(const fs::path& path) {
    using namespace image_files;
    return saveImage(path.string(), Written::Png, 7, 5, [](int, int) { return Rgb{10, 20, 250}; });
}

TEST_F(EndToEnd, OnlyRunsThatDecodeAnImageLoadSdl) {
    ASSERT_TRUE(writeBluePng(folder / "blue.png"));
    struct Case {
        std::string arguments, script;
        bool loadsSdl;
    };
    const Case cases[] = {
        {"--headless --script - " + sample("teapot.3ds"), "key F11\nframes 2\nshot frame.png\n", false},
        // as the file manager's thumbnailer runs it
        {"--output thumb.png --size 128 --aa 2 --background none " + sample("cube.3ds"), "", false},
        {"--headless --texture blue.png --script - " + sample("cube.3ds"), "frames 1\nstatus\n", true},
    };
    for (const Case& c : cases) {
        const ProgramRun run = runProgram(c.arguments, c.script, folder, "LD_DEBUG=libs");
        EXPECT_EQ(run.status, 0) << c.arguments << "\n" << run.output;
        // The loader's own lines prove it was listening.
        EXPECT_NE(run.output.find("libassimp"), std::string::npos) << c.arguments;
        EXPECT_EQ(run.output.find("libSDL2-2.0.so") != std::string::npos, c.loadsSdl) << c.arguments;
        EXPECT_EQ(run.output.find("libSDL2_image-2.0.so") != std::string::npos, c.loadsSdl) << c.arguments;
    }
}

TEST_F(EndToEnd, AnSdlThatCannotBeLoadedIsNamed) {
    ASSERT_TRUE(writeBluePng(folder / "blue.png"));
    // Found first on the library path, a file that is no library stands for a broken install.
    fs::create_directory(folder / "libs");
    std::ofstream(folder / "libs" / "libSDL2-2.0.so.0") << "not a library\n";
    const std::string prefix = "env -u DISPLAY -u WAYLAND_DISPLAY LD_LIBRARY_PATH=libs timeout 20";

    const ProgramRun window = runProgram(sample("cube.3ds"), "", folder, prefix);
    EXPECT_EQ(window.status, 1) << window.output;
    EXPECT_NE(window.output.find("Could not open a window (could not load libSDL2-2.0.so.0"), std::string::npos)
        << window.output;

    const ProgramRun texture = runProgram("--headless --texture blue.png " + sample("cube.3ds"), "", folder, prefix);
    EXPECT_EQ(texture.status, 1) << texture.output;
    EXPECT_NE(texture.output.find("blue.png: cannot decode PNG images: could not load libSDL2-2.0.so.0"),
              std::string::npos)
        << texture.output;
}

}  // namespace
}  // namespace ostrevan
