// The name strip's text: its parts, how a notice wins the room, the frame rate and the notices a
// user's actions leave.
#include <gtest/gtest.h>

#include <string>

#include "app/status.h"
#include "modelling/subdivision.h"
#include "program_run.h"

namespace ostrevan {
namespace {

TEST(Status, PartsAndTheNoticeWinningTheRoom) {
    StatusState status;
    status.objectName = "cube.3ds";
    status.frameRate = "60.0 fps";
    EXPECT_EQ(statusParts(status, 8, 12), "cube.3ds | 8 vertices, 12 triangles | 60.0 fps");
    EXPECT_EQ(fitStatusParts(status, 8, 12, 100), "cube.3ds | 8 vertices, 12 triangles | 60.0 fps");
    EXPECT_EQ(fitStatusParts(status, 8, 12, 18), "cube.3ds | 8 verti");  // no notice: cut
    EXPECT_EQ(fitStatusParts(status, 8, 12, 0), "");

    postNotice(status, "wrote x", 10.0);
    EXPECT_EQ(statusParts(status, 8, 12), "cube.3ds | 8 vertices, 12 triangles | 60.0 fps | wrote x");
    EXPECT_EQ(fitStatusParts(status, 8, 12, 45), "cube.3ds | 8 vertices, 12 triangles | wrote x");
    EXPECT_EQ(fitStatusParts(status, 8, 12, 44), "cube.3ds | wrote x");
    EXPECT_EQ(fitStatusParts(status, 8, 12, 7), "wrote x");
    EXPECT_EQ(fitStatusParts(status, 8, 12, 5), "wrote");

    expireNotice(status, 10.0 + kNoticeSeconds - 0.01);
    EXPECT_EQ(status.notice, "wrote x");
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
