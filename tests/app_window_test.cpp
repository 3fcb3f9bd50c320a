// The window as a user lives in it, driven headless: a run without a display, resizing, the
// fit of a turning object, the key overlay, screenshots and undo.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "program_run.h"

namespace ostrevan {
namespace {

// The viewport of a snapshot: client rows 30 .. 30 + VH - 1, columns 0 .. VW - 1.
std::vector<std::uint32_t> viewportOf(const std::vector<std::uint32_t>& client, unsigned clientWidth, int vw,
                                      int vh) {
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < vh; ++y)
        for (int x = 0; x < vw; ++x) pixels.push_back(client[static_cast<std::size_t>(y + 30) * clientWidth + x]);
    return pixels;
}

// The height in rows of what is not black in a vw x vh image.
int objectHeight(const std::vector<std::uint32_t>& pixels, int vw, int vh) {
    int top = vh, bottom = -1;
    for (int y = 0; y < vh; ++y)
        for (int x = 0; x < vw; ++x)
            if (pixels[static_cast<std::size_t>(y) * vw + x] != 0) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return bottom - top + 1;
}

// The message reaches the terminal even where a zenity is installed: SDL hands a message box it
// cannot show to zenity, which without a display shows nothing (here a stand-in that says
// nothing and succeeds, first on PATH).
TEST_F(EndToEnd, WithoutADisplayAWindowRunEndsAtOnceWithStatusOne) {
    const fs::path helpers = folder / "helpers";
    fs::create_directory(helpers);
    std::ofstream(helpers / "zenity") << "#!/bin/sh\nexit 0\n";
    fs::permissions(helpers / "zenity", fs::perms::owner_all);
    for (const std::string& path : {std::string("\"$PATH\""), "'" + helpers.string() + "':\"$PATH\""}) {
        // timeout ends a run that would wait for good in an invisible window.
        const std::string command = "cd '" + folder.string() +
                                    "' && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER PATH=" + path +
                                    " timeout 20 '" + OSTREVAN_BINARY + "' " + sample("cube.3ds") + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string output;
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
        const int status = pclose(pipe);
        ASSERT_TRUE(WIFEXITED(status)) << path;
        EXPECT_EQ(WEXITSTATUS(status), 1) << path << "\n" << output;
        EXPECT_NE(output.find("--headless"), std::string::npos) << path << "\n" << output;
    }
}

// A stopped teapot, shot at 1280 x 1054 and again after the client area became 1000 x 700:
// the layout follows (viewport 600 x 570, panel at x 600) and the object keeps its height
// relative to the viewport's.
TEST_F(EndToEnd, ResizeLaysTheWindowOutAnewAndKeepsTheObjectsSize) {
    const ProgramRun run = runProgram("--headless --script - " + sample("teapot.3ds"),
                                      "key F11\nframes 2\nshot big.png\nresize 1000 700\nframes 1\nshot small.png\n"
                                      "status\n",
                                      folder);
    ASSERT_EQ(run.status, 0) << run.output;
    unsigned width = 0, height = 0;
    const std::vector<std::uint32_t> big = readPng(folder / "big.png", width, height);
    ASSERT_EQ(width, 1280u);
    const int bigHeight = objectHeight(viewportOf(big, width, 880, 924), 880, 924);
    const std::vector<std::uint32_t> small = readPng(folder / "small.png", width, height);
    ASSERT_EQ(width, 1000u);
    ASSERT_EQ(height, 700u);
    const int smallHeight = objectHeight(viewportOf(small, width, 600, 570), 600, 570);
    ASSERT_GT(bigHeight, 100);
    EXPECT_NEAR(smallHeight / 570.0, bigHeight / 924.0, 0.01);
    EXPECT_EQ(small[2 * width + 602], 0x0000ff00u);  // the "rotary" outline at panel (2, 2)
    EXPECT_EQ(small[100 * width + 599], 0u);         // the viewport's last column, black
    EXPECT_NE(run.output.find("teapot.3ds | 2081 vertices, 4096 triangles"), std::string::npos) << run.output;
}

// On a viewport narrower than the model's name the name is cut at the viewport's edge: the
// control panel beside it shows the same pixels as on a wide window.
TEST_F(EndToEnd, ANarrowViewportCutsTheModelNameAtTheControlPanel) {
    const ProgramRun run = runProgram("--headless --screen 1000x600 --script - " + sample("cube.3ds"),
                                      "key F11\nframes 1\nshot wide.png\nresize 600 630\nframes 1\nshot narrow.png\n",
                                      folder);
    ASSERT_EQ(run.status, 0) << run.output;
    unsigned width = 0, height = 0;
    const std::vector<std::uint32_t> wide = readPng(folder / "wide.png", width, height);
    ASSERT_EQ(width, 1000u);
    const std::vector<std::uint32_t> narrow = readPng(folder / "narrow.png", width, height);
    ASSERT_EQ(width, 600u);
    int differing = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 400; ++x) differing += wide[y * 1000 + 600 + x] != narrow[y * 600 + 200 + x];
    EXPECT_EQ(differing, 0);
}

// The viewport of a stopped teapot after `input`, on an 800 x 600 screen.
std::vector<std::uint32_t> stoppedView(const std::string& input, const fs::path& folder, const std::string& object) {
    const ProgramRun run = runProgram("--headless --screen 800x600 --script - " + object,
                                      "key F11\n" + input + "frames 2\nshot view.png\n", folder);
    EXPECT_EQ(run.status, 0) << run.output;
    unsigned width = 0, height = 0;
    return viewportOf(readPng(folder / "view.png", width, height), 800, 400, 500);
}

int differingPixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    int count = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) count += a[i] != b[i];
    return count;
}

// Wheel notches at the viewport's middle or over the panel are the zoom keys, and so are the
// main keyboard's + and -, frame for frame; elsewhere over the viewport a notch zooms as the key
// and pans so that the point under the cursor stays: one notch at 100 pixels up and left of the
// middle (250 x 1.2 = 300, 100 x 1.2 = 120) is "zoom in" and a pan of 20 pixels right and down.
// A Shift + middle drag moves the picture with the cursor. Two middle drags of 40 pixels turn as
// far as one of 80 (within rounding), not as far as one of 40: the second goes on from the first.
TEST_F(EndToEnd, WheelZoomsAtTheCursorShiftMiddlePansAndMiddleDragsOrbitOnFromTheLastOne) {
    const std::string teapot = sample("teapot.3ds");
    const auto plain = stoppedView("", folder, teapot);
    const auto keys = stoppedView("key ADD 2\nkey SUBTRACT\n", folder, teapot);
    EXPECT_EQ(stoppedView("wheel 201 280 2\nwheel 600 100 -1\n", folder, teapot), keys);
    EXPECT_EQ(stoppedView("key PLUS 2\nkey MINUS\n", folder, teapot), keys);
    EXPECT_GT(differingPixels(keys, plain), 1000);
    const std::string pan = "mpress 50 50 SHIFT\nmove 60 60\nmove 70 70\nmrelease 70 70\n";
    EXPECT_EQ(stoppedView("wheel 101 180 1\n", folder, teapot), stoppedView("key ADD\n" + pan, folder, teapot));
    EXPECT_GT(differingPixels(stoppedView("key ADD\n" + pan, folder, teapot), stoppedView("key ADD\n", folder, teapot)),
              1000);
    // The pan moves the whole picture by the drag: pixel (x, y) shows what (x - 20, y - 20) did.
    const auto panned = stoppedView(pan, folder, teapot);
    int moved = 0;
    for (int y = 20; y < 500; ++y)
        for (int x = 20; x < 400; ++x) moved += panned[y * 400 + x] != plain[(y - 20) * 400 + x - 20];
    EXPECT_LT(moved, 400 * 5);  // rounding along edges at most
    EXPECT_EQ(stoppedView(pan + "key R\n", folder, teapot), stoppedView("key R\n", folder, teapot));

    const auto drag = [](int from, int to) {
        return "mpress " + std::to_string(from) + " 300\nmove " + std::to_string(to) + " 300\nmrelease " +
               std::to_string(to) + " 300\n";
    };
    const auto once = stoppedView(drag(100, 140), folder, teapot);
    const auto twice = stoppedView(drag(100, 140) + drag(300, 340), folder, teapot);
    const auto far = stoppedView(drag(100, 180), folder, teapot);
    EXPECT_LT(differingPixels(twice, far), 400 * 5);      // rounding along edges at most
    EXPECT_GT(differingPixels(twice, once), 400 * 50);
    EXPECT_GT(differingPixels(once, plain), 400 * 50);
}

// After R the turning teapot stays inside the disc that 90 % of the viewport's smaller side
// spans at every angle, and reaches well out into it.
TEST_F(EndToEnd, ResetFitsATurningObjectAtEveryAngle) {
    std::string script = "key R\n";
    for (int i = 0; i < 8; ++i) script += "frames 8\nshot " + std::to_string(i) + ".png\n";
    const ProgramRun run = runProgram("--headless --screen 800x600 --script - " + sample("teapot.3ds"), script, folder);
    ASSERT_EQ(run.status, 0) << run.output;
    const int vw = 400, vh = 500;
    const double radius = 0.9 * vw / 2;
    double farthest = 0;
    for (int i = 0; i < 8; ++i) {
        unsigned width = 0, height = 0;
        const std::vector<std::uint32_t> client = readPng(folder / (std::to_string(i) + ".png"), width, height);
        ASSERT_EQ(width, 800u);
        const std::vector<std::uint32_t> pixels = viewportOf(client, width, vw, vh);
        for (int y = 0; y < vh; ++y)
            for (int x = 0; x < vw; ++x) {
                if (pixels[static_cast<std::size_t>(y) * vw + x] == 0) continue;
                const double d = std::hypot(x + 0.5 - vw / 2, y + 0.5 - vh / 2);
                farthest = std::max(farthest, d);
                ASSERT_LE(d, radius + 1.5) << "shot " << i << " pixel " << x << "," << y;
            }
    }
    EXPECT_GT(farthest, 0.7 * radius);
}

// H opens the overlay over the viewport; Esc closes it without quitting, and the picture is
// the one from before; the second Esc quits. P writes the client area and says where.
TEST_F(EndToEnd, HelpOverlayEscapeAndScreenshot) {
    const ProgramRun run = runProgram("--headless --screen 1000x800 --script - " + sample("cube.3ds"),
                                      "key F11\nframes 2\nshot before.png\nkey H\nframes 1\nshot help.png\n"
                                      "key ESCAPE\nframes 1\nshot after.png\nkey P\nframes 1\nstatus\n"
                                      "key ESCAPE\nframes 100000000\n",
                                      folder);
    ASSERT_EQ(run.status, 0) << run.output;
    unsigned width = 0, height = 0;
    const auto viewport = [&](const char* name) {
        return viewportOf(readPng(folder / name, width, height), 1000, 600, 700);
    };
    const std::vector<std::uint32_t> before = viewport("before.png"), help = viewport("help.png");
    EXPECT_EQ(viewport("after.png"), before);
    EXPECT_NE(help, before);
    // The box: its green outline (at least its two long sides) and the white text inside.
    int green = 0, white = 0;
    for (std::uint32_t p : help) {
        green += p == 0x0000ff00u;
        white += p == 0x00ffffffu;
    }
    EXPECT_GT(green, 2 * 500);
    EXPECT_GT(white, 1000);

    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("ostrevan-")) shots.push_back(entry.path());
    ASSERT_EQ(shots.size(), 1u);
    ASSERT_TRUE(pngSize(shots[0], width, height));
    EXPECT_EQ(width, 1000u);
    EXPECT_EQ(height, 830u);
    EXPECT_NE(run.output.find("screenshot " + fs::canonical(shots[0]).string()), std::string::npos) << run.output;
}

// A subdivision undone and redone, by Ctrl+Z and both redo keys.
TEST_F(EndToEnd, UndoAndRedoOfASubdivision) {
    const ProgramRun run = runProgram("--headless --script - " + sample("cube.3ds"),
                                      "key R\nframes 1\nkey T\nframes 1\nstats\nkey CTRL+Z\nframes 1\nstats\nstatus\n"
                                      "key CTRL+Y\nframes 1\nstats\nkey CTRL+Z\nkey CTRL+SHIFT+Z\nframes 1\nstats\n"
                                      "status\n",
                                      folder);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = linesOf(run.output);
    ASSERT_EQ(lines.size(), 6u) << run.output;
    // Every edge of the 12 triangles gets a midpoint: 8 + 18 vertices, 4 x 12 triangles.
    EXPECT_EQ(lines[0], "vertices 26 triangles 48");
    EXPECT_EQ(lines[1], "vertices 8 triangles 12");
    EXPECT_NE(lines[2].find("8 vertices, 12 triangles"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[2].substr(lines[2].size() - 19), "undone: subdivision") << lines[2];
    EXPECT_EQ(lines[3], "vertices 26 triangles 48");
    EXPECT_EQ(lines[4], "vertices 26 triangles 48");
    EXPECT_EQ(lines[5].substr(lines[5].size() - 19), "redone: subdivision") << lines[5];
}

}  // namespace
}  // namespace ostrevan
