/*
 * Draws the control net of a single patch into a 64 by 48 frame and reads the pixels back. Each
 * test writes projected points directly into the patch sets, so neither a build nor a projection
 * has to run first. drawControlNet looks points up through the patch entries, draws green
 * segments, then yellow markers, and leaves out whatever comes too near the border.
 */
#include "modelling/patch_net.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace ostrevan {
namespace {

constexpr int kW = 64, kH = 48;

struct NetFixture {
    std::unique_ptr<PatchSets> sets = std::make_unique<PatchSets>();
    std::vector<std::uint32_t> frame = std::vector<std::uint32_t>(kW * kH, 0);
    Viewport viewport{464, 148, kW, kH, {kW / 2, kH / 2, 0, 0}};
    DrawTarget target;

    // One patch naming the points by `entries`, current as if just built.
    NetFixture(const std::uint16_t (&entries)[16], std::uint16_t points) {
        PatchModel& m = sets->models[0];
        std::copy(entries, entries + 16, m.patches[0]);
        m.patchCount = 1;
        m.pointCount = points;
        sets->current = 0;
    }
    void draw() { drawControlNet(target, frame.data(), viewport, *sets); }
    std::uint32_t at(int x, int y) const { return frame[y * kW + x]; }
    long count(std::uint32_t colour) const { return std::count(frame.begin(), frame.end(), colour); }
};

TEST(PatchNet, RowAndColumnSegmentsInGreenThenSixBySixYellowMarkers) {
    NetFixture f({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 16);
    // Points lie 12 apart in x and 10 in y, so the markers, 6 pixels wide, never overlap.
    for (int k = 0; k < 16; ++k)
        f.sets->projectedControlPoints[k] = {8.0f + 12 * (k % 4), 8.0f + 10 * (k / 4), 0.25f};
    f.draw();
    EXPECT_EQ(f.target.buffer, f.frame.data());
    EXPECT_EQ(f.target.pitch, unsigned(kW));
    EXPECT_EQ(f.at(14, 8), kGreen);   // row segment (0, 1)
    EXPECT_EQ(f.at(8, 13), kGreen);   // column segment (0, 4)
    EXPECT_EQ(f.at(44, 33), kGreen);  // column segment (11, 15), the last one
    EXPECT_EQ(f.at(14, 13), 0u);      // inside a cell
    EXPECT_EQ(f.at(5, 5), kYellow);   // marker of point 0: (x - 3, y - 3) .. (x + 2, y + 2)
    EXPECT_EQ(f.at(10, 10), kYellow);
    // The marker of point 0 ends at x = 10, so the row segment shows again from 11.
    EXPECT_EQ(f.at(11, 8), kGreen);
    EXPECT_EQ(f.at(4, 5), 0u);
    // The full 576 pixels survive only if markers are painted after the segments that cross them.
    EXPECT_EQ(f.count(kYellow), 16 * 36);
}

TEST(PatchNet, SegmentsAndMarkersNearTheBordersAreSkippedWhole) {
    // Entry 0 names the point under test, every other entry the inside point (30, 20): the
    // segments (0, 1) and (0, 4) join them; the rest are dots at (30, 20).
    struct Case {
        float x, y;
        bool segment, marker;
        int checkX, checkY;  // a pixel on the segment, away from both markers
    };
    const float nan = std::nanf("");
    // Among these cases segments need x from 1 to 63 and y from 1 to 47, markers x from 5 to 59
    // and y from 5 to 43. NaN and 1e12 must be turned away while still floats, since converting
    // them to int is undefined.
    const Case cases[] = {
        {0.0f, 20, false, false, 15, 20},  {0.5f, 20, false, false, 15, 20},
        {1.0f, 20, true, false, 15, 20},   {4.5f, 20, true, false, 17, 20},
        {5.0f, 20, true, true, 17, 20},    {5.5f, 20, true, true, 18, 20},
        {59.0f, 20, true, true, 44, 20},   {60.0f, 20, true, false, 45, 20},
        {63.0f, 20, true, false, 46, 20},  {64.0f, 20, false, false, 46, 20},
        {-1.0f, 20, false, false, 14, 20}, {30, 0.0f, false, false, 30, 10},
        {30, 1.0f, true, false, 30, 10},   {30, 5.0f, true, true, 30, 12},
        {30, 43.0f, true, true, 30, 31},   {30, 44.0f, true, false, 30, 32},
        {30, 47.0f, true, false, 30, 33},  {30, 48.0f, false, false, 30, 34},
        {nan, 20, false, false, 15, 20},   {30, 1e12f, false, false, 30, 34},
    };
    for (const Case& c : cases) {
        NetFixture f({0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 2);
        f.sets->projectedControlPoints[0] = {c.x, c.y, 0};
        f.sets->projectedControlPoints[1] = {30, 20, 0};
        f.draw();
        EXPECT_EQ(f.at(c.checkX, c.checkY), c.segment ? kGreen : 0u) << c.x << ", " << c.y;
        // The inside point is named 15 times, but its markers coincide and count as 36 pixels; the
        // tested point adds another 36.
        EXPECT_EQ(f.count(kYellow), c.marker ? 72 : 36) << c.x << ", " << c.y;
    }
}

TEST(PatchNet, NothingBeforeTheFirstBuild) {
    NetFixture f({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 16);
    f.sets->current = -1;
    // These points lie well inside the frame, so only the missing current set can keep it empty.
    for (int k = 0; k < 16; ++k) f.sets->projectedControlPoints[k] = {10.0f + k, 10.0f + k, 0};
    f.draw();
    EXPECT_EQ(f.count(0), kW * kH);
}

}  // namespace
}  // namespace ostrevan
