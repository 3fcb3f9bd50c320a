#include "raster/flat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "raster_fixture.h"

namespace ostrevan {
namespace {

using testing::TestViewport;

constexpr std::uint32_t kColour = 0x00a0b0c0;
constexpr std::uint32_t kPixel = 0xffa0b0c0;

TEST(FlatSpan, SevenPixelsMatchAPixelByPixelLoop) {
    // Stored depths that let some pixels of the group of four and of the three singles pass.
    TestViewport vp(false);
    const int y = 2, left = 20;
    const FlatSpanEnd a{left, 1000}, b{left + 7, 1000 + 7 * 90 + 5};
    const std::int32_t step = (b.depth - a.depth) / 7;  // 90
    const std::vector<std::int32_t> stored = {900, 1100, 1180, 1269, 1360, 1540, 1541};
    for (int i = 0; i < 7; ++i) vp.depth(left + i, y) = stored[i];
    flatSpan(y, b, a, kColour, 0, vp.height, vp.target);
    for (int i = 0; i < 7; ++i) {
        const std::int32_t z = a.depth + i * step;
        const bool pass = z < stored[i];
        EXPECT_EQ(vp.depth(left + i, y), pass ? z : stored[i]) << i;
        EXPECT_EQ(vp.pixel(left + i, y), pass ? kPixel : testing::kBackground) << i;
    }
    EXPECT_FALSE(vp.drawn(left - 1, y));
    EXPECT_FALSE(vp.drawn(left + 7, y));
}

TEST(FlatSpanFloatDepth, GroupsAndTheLastPixelsTakeTheSteppedDepthsWithAStrictTest) {
    TestViewport vp(true);
    const int y = 4, left = 10;
    const float z0 = 100.0f, z7 = 100.0f + 7 * 0.75f;
    const float s = static_cast<float>((static_cast<double>(z7) - z0) / 7);
    // Expected depths as the stepping rule gives them: left + s * j, then groups add (s+s)+(s+s).
    std::vector<float> z(8);
    for (int j = 0; j < 4; ++j) z[j] = z0 + s * static_cast<float>(j);
    const float s4 = (s + s) + (s + s);
    for (int j = 4; j < 8; ++j) z[j] = z[j - 4] + s4;
    // Pixel 1 (in the group) and pixel 5 (a single) hold exactly their own depth: not drawn.
    for (int i = 0; i < 7; ++i) vp.depthFloat(left + i, y) = 1000.0f;
    vp.depthFloat(left + 1, y) = z[1];
    vp.depthFloat(left + 5, y) = z[5];
    flatSpanFloatDepth(y, {left + 7, z7}, {left, z0}, kColour, vp.target);
    for (int i = 0; i < 7; ++i) {
        const bool pass = i != 1 && i != 5;
        EXPECT_EQ(vp.depthFloat(left + i, y), z[i]) << i;
        EXPECT_EQ(vp.pixel(left + i, y), pass ? kPixel : testing::kBackground) << i;
    }
}

TEST(FlatTriangleFloatDepth, SkipsTrianglesWhollyLeftOrAboveAndClipsTheRest) {
    const auto fill = [](TestViewport& vp, int x0, int y0, int x1, int y1, int x2, int y2, float z) {
        const FloatDepthVertex v[3] = {{{static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0)}, z},
                                       {{static_cast<std::int16_t>(x1), static_cast<std::int16_t>(y1)}, z},
                                       {{static_cast<std::int16_t>(x2), static_cast<std::int16_t>(y2)}, z}};
        fillFlatTriangleFloatDepth(v, kColour, vp.target);
        return static_cast<long>(std::count(vp.frame.begin(), vp.frame.end(), kPixel));
    };
    {
        TestViewport vp(true);
        EXPECT_EQ(fill(vp, -1, 0, -30, 20, -2, 40, 1.0f), 0);
    }
    {
        // One corner at x = 0: walked, and the spans reaching left of column 0 are cut there.
        TestViewport vp(true);
        EXPECT_GT(fill(vp, 0, 0, -30, 20, 20, 40, 1.0f), 0);
        EXPECT_TRUE(vp.drawn(0, 20));
    }
    {
        // Nearer than the clear value it is drawn; at 6000.2 it is hidden.
        TestViewport vp(true);
        EXPECT_GT(fill(vp, 5, 5, 40, 10, 20, 30, 6000.0f), 0);
        TestViewport far(true);
        EXPECT_EQ(fill(far, 5, 5, 40, 10, 20, 30, 6000.2f), 0);
    }
}

TEST(FlatTriangle, EveryPixelIsTheColourWithTopByteSet) {
    TestViewport vp(false);
    const FlatVertex v[3] = {{{2, 3}, 7}, {{50, 9}, 90}, {{17, 44}, -20}};
    fillFlatTriangle(v, 0x00010203, 0, vp.height, vp.target);
    long drawn = 0;
    for (std::uint32_t p : vp.frame) {
        if (p == testing::kBackground) continue;
        ++drawn;
        ASSERT_EQ(p, 0xff010203u);
    }
    EXPECT_GT(drawn, 500);
}

}  // namespace
}  // namespace ostrevan
