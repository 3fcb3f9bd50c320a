/*
 * Tests for the profile panel, from seeded control points through drawing and sampling to mouse
 * presses and drags. Most tests build the curve by hand, draw it into a square pixel buffer and
 * compare single pixels or samples with values worked out in advance. The drawn buffer is then
 * handed to the press routine, so a panel has to be drawn before it is pressed. A press sets the
 * drag flags and the dragged id in the editor, the drag calls act on these, and a release ends
 * both kinds of drag.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "modelling/profile.h"
#include "modelling/sweep_commands.h"
#include "scene/mesh.h"

namespace ostrevan {
namespace {

constexpr int kSize = kProfilePanelSize;

// Rows lie one after another without padding. There is no range check, so x and y must both be
// within 0..kSize - 1.
std::uint32_t pixelAt(const std::vector<std::uint32_t>& panel, int x, int y) { return panel[y * kSize + x]; }

// Segment 0 on a straight horizontal line with evenly spaced control points, so its samples are
// x = 50 + 300 t on row 50; segment 1 far below it.
ProfileEditor lineEditor() {
    ProfileEditor editor;
    const ProfilePoint points[8] = {{50, 50}, {150, 50}, {250, 50}, {350, 50},
                                    {60, 300}, {120, 250}, {240, 350}, {330, 300}};
    // Only the eight curve points are replaced. The axis keeps its default ends (15, 15) and (30,
    // 30), which the press test relies on.
    for (int i = 0; i < 8; ++i) editor.curve.profilePoints[i] = points[i];
    return editor;
}

TEST(ProfileEditor, InitialPointsFollowTheSeededGenerator) {
    ProfileCurve curve;
    RandomGenerator random;
    initProfile(curve, random, 0);
    // Seed 0 steps to 0x1249 and then 0x3492: 399 * 4681 >> 16 = 28, 399 * 13458 >> 16 = 81.
    EXPECT_EQ(curve.profilePoints[0].x, 28);
    EXPECT_EQ(curve.profilePoints[0].y, 81);
    // 399 * r >> 16 is at most 398 for a 16-bit r, hence the upper bound for every coordinate.
    for (const ProfilePoint& p : curve.profilePoints) {
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, 398);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y, 398);
    }
    // The axis ends are fixed numbers, not draws from the generator.
    EXPECT_EQ(curve.axisPoints[0].x, 15);
    EXPECT_EQ(curve.axisPoints[1].y, 30);
}

TEST(ProfileEditor, MarkerBlockLiesLeftOfTheLimitedPoint) {
    struct Case {
        int x, y;
        std::uint8_t id;
        int firstColumn, firstRow;
        std::uint32_t value;
    };
    // A marker covers columns x - 5 to x - 1 and rows y - 2 to y + 2 after limiting. In the last
    // case y = 1 is limited to 5, so the rows are 3 to 7. The top byte of the pixel carries the id
    // (0xfe = 254), the lower three its colour.
    const Case cases[] = {
        {2, 200, 3, 0, 198, 0x03ff0000},        // x limited to 5
        {399, 399, 7, 390, 393, 0x07ff0000},    // both limited to 395
        {100, 1, 254, 95, 3, 0xfe00ffff},       // an axis point is cyan
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> panel(kSize * kSize, kPanelBackground);
        DrawTarget target{panel.data(), kSize, kPanelLine};
        drawPanelMarker(target, c.x, c.y, c.id);
        int covered = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const bool inside = x >= c.firstColumn && x < c.firstColumn + 5 && y >= c.firstRow && y < c.firstRow + 5;
                const std::uint32_t v = pixelAt(panel, x, y);
                EXPECT_EQ(v, inside ? c.value : kPanelBackground) << c.x << "," << c.y << " at " << x << "," << y;
                covered += v != kPanelBackground;
            }
        // The count catches what the pixel comparison would let pass: a block partly off the
        // panel, or a marker value equal to the background.
        EXPECT_EQ(covered, 25);
    }
}

TEST(ProfileEditor, SamplesStartAfterTheFirstPointAndEndOnTheLast) {
    ProfileEditor editor = lineEditor();
    std::vector<std::uint32_t> panel(kSize * kSize);
    drawProfilePanel(editor.curve, panel.data());
    // Two segments of 24 samples each.
    EXPECT_EQ(editor.curve.sampleCount, 48u);
    for (int k = 0; k < 24; ++k) {
        const Vec3 s = editor.curve.profileSamples[k];
        // Sample k lies at t = (k + 1) / 24, a step of 300 / 24 = 12.5: the first is at 62.5, the
        // last at 350.
        EXPECT_NEAR(s.x, 50 + 12.5f * (k + 1), 1e-3) << k;
        EXPECT_NEAR(s.y, 50, 1e-3) << k;
        EXPECT_EQ(s.z, 0.0f);
    }
    // The curve is drawn over the handle line and markers: sample 2 at column 75 and the last
    // sample on point 3's own column, left of which point 3's marker lies.
    EXPECT_EQ(pixelAt(panel, 75, 50), kPanelCurve);
    EXPECT_EQ(pixelAt(panel, 350, 50), kPanelCurve);
    // Column 120 falls between the samples at 112.5 and 125, so the handle line still shows there.
    EXPECT_EQ(pixelAt(panel, 120, 50), kPanelLine);
    // Entry 48 is one past the last sample and must stay zero.
    const Vec3 zero = editor.curve.profileSamples[48];
    EXPECT_EQ(zero.x + zero.y + zero.z, 0.0f);
}

TEST(ProfileEditor, IdenticalControlPointsGiveIdenticalSamples) {
    ProfileCurve curve;
    std::vector<std::uint32_t> panel(kSize * kSize, kPanelBackground);
    DrawTarget target{panel.data(), kSize, kPanelLine};
    const Vec3 p{123, 271, 0};
    sampleBezierSegment(curve, target, p, p, p, p);
    ASSERT_EQ(curve.sampleCount, 24u);
    for (int k = 0; k < 24; ++k) {
        EXPECT_NEAR(curve.profileSamples[k].x, 123, 1e-3) << k;
        EXPECT_NEAR(curve.profileSamples[k].y, 271, 1e-3) << k;
    }
    EXPECT_EQ(pixelAt(panel, 123, 271), kPanelCurve);
    int drawn = 0;
    for (std::uint32_t v : panel) drawn += v == kPanelCurve;
    // All 24 samples land on one pixel; an error that moved even one into a neighbour would raise
    // the count.
    EXPECT_EQ(drawn, 1);
}

TEST(ProfileEditor, PressPicksOnlyMarkers) {
    ProfileEditor editor = lineEditor();
    std::vector<std::uint32_t> panel(kSize * kSize);
    drawProfilePanel(editor.curve, panel.data());
    struct Case {
        int px, py;
        bool pointDrag, orientationDrag;
        std::uint8_t id;
    };
    // Presses inside the panel start a point drag on a marker and nothing elsewhere; those outside
    // start an orientation drag. The id counts only for marker presses.
    const Case cases[] = {
        {147, 52, true, false, 1},      // point 1's marker, columns 145..149, rows 48..52
        {12, 15, true, false, 253},     // axis point 253's marker
        {75, 50, false, false, 0},      // a curve pixel
        {120, 50, false, false, 0},     // the handle line from point 0 to 1
        {20, 20, false, false, 0},      // the axis line from (15, 15) to (30, 30)
        {200, 200, false, false, 0},    // background
        {-1, 200, false, true, 0},      // outside the panel
        {200, 400, false, true, 0},
    };
    for (const Case& c : cases) {
        // Clears the flags left by the previous case, so each result comes from its own press.
        releaseProfileDrags(editor);
        editor.draggedPoint = 0;
        pressProfilePanel(editor, panel.data(), c.px, c.py);
        EXPECT_EQ(editor.pointDrag, c.pointDrag) << c.px << "," << c.py;
        EXPECT_EQ(editor.orientationDrag, c.orientationDrag) << c.px << "," << c.py;
        if (c.pointDrag) {
            EXPECT_EQ(editor.draggedPoint, c.id);
        }
    }
}

TEST(ProfileEditor, PointDragIsPinnedAt399AndIgnoresMovesLeftOrAbove) {
    ProfileEditor editor = lineEditor();
    editor.pointDrag = true;
    editor.draggedPoint = 2;
    EXPECT_TRUE(dragProfilePoint(editor, 450, 120));
    EXPECT_EQ(editor.curve.profilePoints[2].x, 399);
    EXPECT_EQ(editor.curve.profilePoints[2].y, 120);
    EXPECT_TRUE(dragProfilePoint(editor, 120, 1000));
    EXPECT_EQ(editor.curve.profilePoints[2].x, 120);
    EXPECT_EQ(editor.curve.profilePoints[2].y, 399);
    // One negative coordinate rejects the whole move: y stays 399 here although 50 would be valid.
    EXPECT_FALSE(dragProfilePoint(editor, -1, 50));
    EXPECT_FALSE(dragProfilePoint(editor, 50, -3));
    EXPECT_EQ(editor.curve.profilePoints[2].x, 120);
    EXPECT_EQ(editor.curve.profilePoints[2].y, 399);

    // Ids 253 and 254 stand for axis points 0 and 1.
    editor.draggedPoint = 254;
    EXPECT_TRUE(dragProfilePoint(editor, 0, 399));
    EXPECT_EQ(editor.curve.axisPoints[1].x, 0);
    EXPECT_EQ(editor.curve.axisPoints[1].y, 399);

    releaseProfileDrags(editor);
    EXPECT_FALSE(dragProfilePoint(editor, 10, 10));
    EXPECT_EQ(editor.curve.axisPoints[1].x, 0);
}

TEST(ProfileEditor, SegmentSwitchSteersTheOrientationDragOnlyWithASweptObject) {
    ProfileEditor editor = lineEditor();
    std::vector<std::uint32_t> panel(kSize * kSize);
    auto scratch = std::make_unique<SweepScratch>();
    Mesh mesh;
    // "file", "hrt" and "tetr": no segment change and no build into the (empty) mesh.
    for (int state = 0; state < 3; ++state) {
        EXPECT_FALSE(switchCurrentSegment(state, editor, panel.data(), *scratch, mesh, 0));
        EXPECT_EQ(editor.currentSegment, 0);
        EXPECT_EQ(mesh.vertexCount, 0);
    }
    // The counts are set before the allocation so that the arrays have room for either sweep; each
    // build then replaces vertexCount with its own.
    mesh.vertexCount = kSweepAllocationVertices;
    mesh.triangleCount = kSweepAllocationTriangles;
    ASSERT_TRUE(allocateMeshArrays(mesh, false));

    editor.orientationDrag = true;
    EXPECT_TRUE(dragSegmentAngle(editor, 300, 50));  // 300 mod 256, (50 - 100) mod 256
    EXPECT_EQ(editor.orientation[0].first, 44);
    EXPECT_EQ(editor.orientation[0].second, 206);

    // State 3 selects segment 1 and builds the revolution, state 4 selects segment 0 and builds
    // the pipe. The orientation drag stays on across both switches.
    EXPECT_TRUE(switchCurrentSegment(3, editor, panel.data(), *scratch, mesh, 0));
    EXPECT_EQ(editor.currentSegment, 1);
    EXPECT_EQ(mesh.vertexCount, kRevolutionVertexCount);
    // (611 - 100) mod 256 = 255. Only the current segment's pair changes, so segment 0 keeps its
    // 44.
    EXPECT_TRUE(dragSegmentAngle(editor, 7, 611));
    EXPECT_EQ(editor.orientation[1].first, 7);
    EXPECT_EQ(editor.orientation[1].second, 255);
    EXPECT_EQ(editor.orientation[0].first, 44);

    EXPECT_TRUE(switchCurrentSegment(4, editor, panel.data(), *scratch, mesh, 0));
    EXPECT_EQ(editor.currentSegment, 0);
    EXPECT_EQ(mesh.vertexCount, kPipeVertexCount);

    releaseProfileDrags(editor);
    EXPECT_FALSE(dragSegmentAngle(editor, 1, 1));
    EXPECT_EQ(editor.orientation[0].first, 44);
}

}  // namespace
}  // namespace ostrevan
