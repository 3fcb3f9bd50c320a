// The name strip's text: its parts, how a notice wins the room, the frame rate and the notices a
// user's actions leave.
#include <gtest/gtest.h>

#include <string>

#include "app/status.h"
#include "modelling/subdivision.h"
#include "program_run.h"

namespace ostrevan {
namespace {

// Parts give way whole, never cut inside: the file name shortens in its middle first, then the
// counts go, the notice shortens, and the frame rate, the view and the name go in turn.
TEST(Status, PartsGiveWayWholeInTheirOrder) {
    StatusState status;
    status.objectName = "a-rather-long-object-name.3ds";  // 29 characters
    status.frameRate = "60.0 fps";
    status.view = "perspective";
    EXPECT_EQ(statusParts(status, 8, 12),
              "a-rather-long-object-name.3ds | 8 vertices, 12 triangles | perspective | 60.0 fps");
    const struct {
        int cells;
        const char* shown;
    } withoutNotice[] = {
        {81, "a-rather-long-object-name.3ds | 8 vertices, 12 triangles | perspective | 60.0 fps"},
        {70, "a-rather...ame.3ds | 8 vertices, 12 triangles | perspective | 60.0 fps"},
        {40, "a-rat....3ds | perspective | 60.0 fps"},
        {28, "a-rat....3ds | perspective"},
        {14, "a-rat....3ds"},
        {11, ""},
        {0, ""},
    };
    for (const auto& c : withoutNotice) EXPECT_EQ(fitStatusParts(status, 8, 12, c.cells), c.shown) << c.cells;
    status.upAxis = "up +Y";  // kept whole after the shortened name
    EXPECT_EQ(fitStatusParts(status, 8, 12, 80),
              "a-rather-...-name.3ds, up +Y | 8 vertices, 12 triangles | perspective | 60.0 fps");
    status.upAxis.clear();

    status.objectName = "cube.3ds";
    status.view.clear();
    postNotice(status, "wrote object.asc and object.3ds in /home/someone/objects", 10.0);  // 56
    const struct {
        int cells;
        const char* shown;
    } withNotice[] = {
        {105, "cube.3ds | 8 vertices, 12 triangles | 60.0 fps | wrote object.asc and object.3ds in /home/someone/objects"},
        {78, "cube.3ds | 60.0 fps | wrote object.asc and object.3ds in /home/someone/objects"},
        {60, "cube.3ds | 60.0 fps | wrote object.asc a...e/someone/objects"},
        {45, "cube.3ds | wrote object.asc...someone/objects"},
        {20, "wrote obj.../objects"},
        {5, "w...s"},
        {4, ""},
    };
    for (const auto& c : withNotice) {
        const std::string shown = fitStatusParts(status, 8, 12, c.cells);
        EXPECT_LE(static_cast<int>(shown.size()), c.cells) << c.cells;
        EXPECT_EQ(shown, c.shown) << c.cells;
    }

    expireNotice(status, 10.0 + kNoticeSeconds - 0.01);
    EXPECT_FALSE(status.notice.empty());
    expireNotice(status, 10.0 + kNoticeSeconds);
    EXPECT_EQ(status.notice, "");
}

TEST(Status, FrameRateIsMeasuredEveryHalfSecondAndRestartsAfterIdling) {
    StatusState status;
    for (int i = 0; i < 5; ++i) countFrame(status, 100.0 + 0.1 * i);
    EXPECT_EQ(status.frameRate, "");  // 0.4 s: not measured yet
    countFrame(status, 100.5);
    EXPECT_EQ(status.frameRate, "12.0 fps");  // 6 frames in 0.5 s
    markIdle(status, 101.0);
    EXPECT_EQ(status.frameRate, "idle");
    countFrame(status, 200.0);  // long after: the idle time does not count
    countFrame(status, 200.25);
    EXPECT_EQ(status.frameRate, "");
    countFrame(status, 200.5);
    EXPECT_EQ(status.frameRate, "6.0 fps");
}

// The first status line after the first frames, then the notices that "save obj." and the
// subdivision limit leave.
TEST_F(EndToEnd, StatusLineNamesTheObjectItsCountsAndNotices) {
    // Whole-cube subdivisions quadruple the triangles (V = T / 2 + 2 on a closed mesh); count
    // those the limit allows, then one more press meets it.
    int allowed = 0;
    for (unsigned triangles = 12; triangles <= kSubdivisionLimit && triangles / 2 + 2 <= kSubdivisionLimit;
         triangles *= 4)
        ++allowed;
    const ProgramRun run = runProgram("--headless --script - " + sample("cube.3ds"),
                                      "frames 1\nstatus\nkey F8\nframes 1\nstatus\nkey R\nframes 1\nkey T " +
                                          std::to_string(allowed) + "\nframes 1\nstatus\nkey T\nframes 1\nstatus\n",
                                      folder);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = linesOf(run.output);
    ASSERT_EQ(lines.size(), 4u) << run.output;
    // A slow first frame (sanitizer builds) may already have measured the frame rate.
    const std::string first = "Real Phongs Shading | cube.3ds | 8 vertices, 12 triangles";
    EXPECT_TRUE(lines[0] == first || (lines[0].starts_with(first + " | ") && lines[0].ends_with(" fps")))
        << lines[0];
    const std::string saved = " | wrote object.asc and object.3ds in " + fs::canonical(folder).string();
    EXPECT_EQ(lines[1].rfind(saved), lines[1].size() - saved.size()) << lines[1];
    EXPECT_TRUE(fs::exists(folder / "object.3ds"));
    unsigned triangles = 12;
    for (int i = 0; i < allowed; ++i) triangles *= 4;
    const std::string counts = std::to_string(triangles / 2 + 2) + " vertices, " + std::to_string(triangles) + " triangles";
    EXPECT_NE(lines[2].find(counts), std::string::npos) << lines[2];
    EXPECT_EQ(lines[2].find("subdivision limit reached"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find(counts + " | "), std::string::npos) << lines[3];
    const std::string limit = " | subdivision limit reached";
    EXPECT_EQ(lines[3].rfind(limit), lines[3].size() - limit.size()) << lines[3];
}

}  // namespace
}  // namespace ostrevan
