/*
 * Tests the shadow pass from its parts up to the whole: the two floor triangles, the masked shadow
 * triangle, the projection of points along the light, and drawShadowPass itself. The triangle
 * tests draw into ShadowBuffers, a small viewport with one mask byte per pixel; a pixel whose mask
 * byte is set has been darkened and must not be darkened again. The geometry tests compare with
 * values worked out by hand. The last test runs the pass with one and with three participants and
 * expects the same picture from both.
 */
#include "render/shadow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "mesh_fixture.h"
#include "raster_fixture.h"

namespace ostrevan {
namespace {

using testing::TestViewport;

constexpr std::uint32_t kFloorColour = 0x0064b4c8;  // red 100, green 180, blue 200
// Green and blue both drop by 175 (180 to 5, 200 to 25), while red, with only 100 to lose, stops
// at 0. Darkening a pixel twice would take green and blue to 0 as well, so this value also shows
// that it happened once.
constexpr std::uint32_t kDarkened = 0x00000519;     // red 0, green 5, blue 25

Viewport viewportOf(int width, int height) {
    Viewport v{};
    v.VW = static_cast<std::uint16_t>(width);
    v.VH = static_cast<std::uint16_t>(height);
    // Integer halves: 880 x 924 has its centre at (440, 462) and 64 x 48 at (32, 24), the numbers
    // the projection tests expect for a point that lands on the centre.
    v.centre[0] = width / 2;
    v.centre[1] = height / 2;
    return v;
}

// The casts keep 16 bits, so arguments must lie between -32768 and 32767 to arrive unchanged.
ScreenPoint point(int x, int y) { return {static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)}; }

TEST(ShadowFloor, CoversEveryPixelOnceWithTheEdgesRepeatingTheirNeighbours) {
    constexpr int w = 880, h = 924;
    auto map = std::make_unique<TextureMap>();
    // The texel index is stored in the colour, so a pixel tells exactly which texel it came from.
    // Indices stay below 0x40000 and do not reach the marker in the top byte.
    for (int i = 0; i < kMapTexels; ++i) map->texels[i] = 0x01000000u | static_cast<std::uint32_t>(i);
    TexturedVertex first[3], second[3];
    floorTriangles(w, h, first, second);
    std::vector<int> coverage(static_cast<size_t>(w) * h, 0);
    for (const TexturedVertex* triangle : {first, second}) {
        // A fresh viewport for each triangle lets the counts add up: a pixel drawn by both would
        // reach 2, and a gap between them would stay at 0.
        TestViewport vp(false, w, h);
        fillTexturedTriangle(triangle, map->texels, 0, h, vp.target);
        for (size_t i = 0; i < coverage.size(); ++i) coverage[i] += vp.frame[i] != testing::kBackground;
    }
    long wrong = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) wrong += coverage[static_cast<size_t>(y) * w + x] != (x >= 1 && y >= 1 ? 1 : 0);
    EXPECT_EQ(wrong, 0);

    TestViewport vp(false, w, h);
    drawFloor(*map, vp.target);
    EXPECT_EQ(vp.pixel(1, 1), map->texels[1 * 512 + 1]);
    // Along row 1 the texture row follows x: v step (510 * 256) / 879 = 148, so column 101 is at
    // v = 256 + 100 * 148 = 15056, texel row 58, column 1.
    EXPECT_EQ(vp.pixel(101, 1), map->texels[58 * 512 + 1]);
    // Row 0 and column 0, which the triangles leave out, repeat row 1 and column 1.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The depth must hold for row 0 and column 0 too, so the repeated edge needs its depth
            // filled in as well as its colour.
            ASSERT_EQ(vp.depth(x, y), kFloorDepth16 * 256) << x << "," << y;
            ASSERT_EQ(vp.pixel(x, y), vp.pixel(x == 0 ? 1 : x, y == 0 ? 1 : y)) << x << "," << y;
        }
    EXPECT_EQ(vp.pixel(0, 0), map->texels[1 * 512 + 1]);
}

struct ShadowBuffers {
    TestViewport vp;
    std::vector<std::uint8_t> mask;
    ShadowBuffers(int w = 64, int h = 48) : vp(false, w, h), mask(static_cast<size_t>(w) * h, 0) {
        // The top byte starts at 0x80, so an untouched pixel differs from a darkened one there
        // too, where the top byte has gone to 0.
        for (std::uint32_t& p : vp.frame) p = 0x80000000u | kFloorColour;
    }
    void fill(std::vector<ScreenPoint> p) {
        fillShadowTriangle(p.data(), kShadowColour, 0, vp.target.height, vp.target, mask.data());
    }
};

TEST(ShadowTriangle, OverlapsDarkenOnceInOneTone) {
    ShadowBuffers b;
    b.fill({point(10, 10), point(20, 10), point(10, 20)});
    // The same triangle with its corners rotated must cover the same pixels. Pixel (12, 12) lies
    // in all three triangles and still has to show a single darkening.
    b.fill({point(10, 20), point(10, 10), point(20, 10)});
    b.fill({point(12, 8), point(22, 18), point(12, 18)});
    // Row 10 covers columns 10-19 and row 19 only column 10; the top byte loses 255.
    EXPECT_EQ(b.vp.pixel(12, 12), kDarkened);
    EXPECT_EQ(b.vp.pixel(10, 19), kDarkened);
    EXPECT_EQ(b.vp.pixel(19, 10), kDarkened);
    // The slanted side gives row 19 the columns from 10 up to but not including 20 - 9 = 11. Row
    // 20, the lowest corner's row, is left out altogether.
    EXPECT_EQ(b.vp.pixel(11, 19), 0x80000000u | kFloorColour);
    EXPECT_EQ(b.vp.pixel(10, 20), 0x80000000u | kFloorColour);
    for (size_t i = 0; i < b.mask.size(); ++i) {
        const std::uint32_t p = b.vp.frame[i];
        ASSERT_TRUE(p == kDarkened || p == (0x80000000u | kFloorColour)) << i;
        ASSERT_EQ(b.mask[i], p == kDarkened ? 1 : 0) << i;
    }
    // Depth is neither read nor written.
    for (std::int32_t d : b.vp.depthMemory) ASSERT_EQ(d, testing::kIntegerDepthClear);
}

TEST(ShadowTriangle, ClippedToTheViewport) {
    struct Case {
        const char* what;
        std::vector<ScreenPoint> points;
        bool darkensAll;
    };
    const std::vector<Case> cases = {
        {"covers everything", {point(-10, -10), point(200, -10), point(-10, 200)}, true},
        {"saturated corners", {point(-32768, -32768), point(32767, -32768), point(-32768, 32767)}, true},
        {"left of the viewport", {point(-1, 0), point(-20, 40), point(-5, 60)}, false},
        {"above the viewport", {point(5, -1), point(60, -30), point(0, -2)}, false},
        {"right of the viewport", {point(64, 1), point(90, 30), point(70, 47)}, false},
        {"below the viewport", {point(5, 48), point(60, 70), point(1, 90)}, false},
    };
    for (const Case& c : cases) {
        // New buffers for each case, since a mask left set by an earlier triangle would stop the
        // next one from darkening.
        ShadowBuffers b;
        b.fill(c.points);
        const long darkened = std::count(b.vp.frame.begin(), b.vp.frame.end(), kDarkened);
        // The outside cases have their nearest corner just past the edge, at x = -1, y = -1, x =
        // 64 or y = 48, so a limit that is off by one would darken something.
        EXPECT_EQ(darkened, c.darkensAll ? 64 * 48 : 0) << c.what;
    }
}

TEST(ShadowTriangle, RowRangesPieceTogetherTheWholeWalk) {
    // Steps that wrap (differences wider than 16 bits) and sides that change at corner 1 must
    // give every row the same span whether the walk starts at corner 0 or at the range's top.
    const std::vector<std::vector<ScreenPoint>> triangles = {
        {point(3, 2), point(60, 20), point(12, 45)},
        {point(50, -7), point(-4, 30), point(33, 52)},
        {point(-32768, -32768), point(32767, 5), point(-100, 32767)},
        {point(30, 40), point(31, 10), point(-30000, 20)},
    };
    for (const std::vector<ScreenPoint>& corners : triangles) {
        ShadowBuffers whole, pieces;
        whole.fill(corners);
        // The end row is exclusive, so the ranges meet without sharing a row. One of them is a
        // single row, and the cuts fall inside the triangles, which makes the walk start part of
        // the way down.
        for (const auto& [top, bottom] : {std::pair{0, 7}, {7, 8}, {8, 21}, {21, 48}})
            fillShadowTriangle(corners.data(), kShadowColour, top, bottom, pieces.vp.target, pieces.mask.data());
        EXPECT_EQ(pieces.vp.frame, whole.vp.frame) << corners[0].x << "," << corners[0].y;
        EXPECT_EQ(pieces.mask, whole.mask);
        // Without this check, two empty pictures would also count as equal.
        EXPECT_GT(std::count(whole.mask.begin(), whole.mask.end(), 1), 0);
    }
}

TEST(ShadowGeometry, ProjectionMatrixRows) {
    // Binary fractions keep every product and sum exact: dot = (0.5 + 0.5) + (3 + 0.125) = 4.125.
    const Matrix4 m = projectShadowMatrix({0.5f, 0.25f, 0.75f, 0.125f}, {1.0f, 2.0f, 4.0f});
    // Entry (r, c) is plane component r times light component c, taking 1 as the light's fourth
    // component, and the diagonal adds dot. Entry (2, 2) is therefore 0.75 * 4 + 4.125 = 7.125,
    // and entry (0, 1) is 0.5 * 2 = 1.
    const float expected[4][4] = {{4.625f, 1.0f, 2.0f, 0.5f},
                                  {0.25f, 4.625f, 1.0f, 0.25f},
                                  {0.75f, 1.5f, 7.125f, 0.75f},
                                  {0.125f, 0.25f, 0.5f, 4.25f}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(m.r[r][c], expected[r][c]) << r << "," << c;
}

TEST(ShadowGeometry, PlaneNormalisationAndRandomShadow) {
    ShadowState shadow;
    normalizeShadowPlane(shadow.shadowPlane);
    const double tolerance = 1.5 / 4096.0;
    // The error of the estimate is relative, so the tolerance is scaled by the component: the
    // plane's length is sqrt(0.25 + 0.25 + 1) = sqrt(1.5).
    EXPECT_NEAR(shadow.shadowPlane.a, 0.5 / std::sqrt(1.5), 0.5 * tolerance);
    EXPECT_NEAR(shadow.shadowPlane.b, 0.5 / std::sqrt(1.5), 0.5 * tolerance);
    EXPECT_NEAR(shadow.shadowPlane.c, 1.0 / std::sqrt(1.5), tolerance);
    EXPECT_EQ(shadow.shadowPlane.d, 0.0f);

    // Seed 0 steps the generator to 0x1249, 0x3492, 0x58db, 0x7d64: -1000 + (2000 * 4681 >> 16),
    // -1000 + (2000 * 13458 >> 16), (255 * 22747) >> 16, (255 * 32100) >> 16.
    RandomGenerator random;
    ShadowState drawn;
    // Set beforehand to show that the draw leaves c alone. The four generator steps go to the
    // light's x and y and the plane's a and b, in that order.
    drawn.shadowPlane.c = 0.75f;
    randomizeShadow(drawn, random, 0);
    EXPECT_EQ(drawn.spotLightPosition.x, -858.0f);
    EXPECT_EQ(drawn.spotLightPosition.y, -590.0f);
    EXPECT_EQ(drawn.spotLightPosition.z, -900.0f);
    EXPECT_EQ(drawn.shadowPlane.a, 88.0f / 255.0f);
    EXPECT_EQ(drawn.shadowPlane.b, 124.0f / 255.0f);
    EXPECT_EQ(drawn.shadowPlane.c, 0.75f);
    EXPECT_EQ(drawn.shadowPlane.d, 0.0f);
    for (std::uint16_t seed : {1, 0x1234, 0x8000, 0xfffe, 0xffff}) {
        randomizeShadow(drawn, random, seed);
        EXPECT_GE(drawn.spotLightPosition.x, -1000.0f);
        // The largest 16-bit draw gives 2000 * 65535 >> 16 = 1999, hence 999 and not 1000. In the
        // same way, 255 * 65535 >> 16 = 254 limits the plane components.
        EXPECT_LE(drawn.spotLightPosition.x, 999.0f);
        EXPECT_GE(drawn.spotLightPosition.y, -1000.0f);
        EXPECT_LE(drawn.spotLightPosition.y, 999.0f);
        EXPECT_GE(drawn.shadowPlane.a, 0.0f);
        EXPECT_LE(drawn.shadowPlane.a, 254.0f / 255.0f);
        EXPECT_LE(drawn.shadowPlane.b, 254.0f / 255.0f);
    }
}

TEST(ShadowGeometry, CentreCastsOnTheCentreAndPointsShiftAlongTheLight) {
    const Viewport viewport = viewportOf(880, 924);
    RandomGenerator random;
    for (std::uint16_t seed : {0, 7, 0x4321, 0xbeef, 0xffff}) {
        ShadowState shadow;
        randomizeShadow(shadow, random, seed);
        normalizeShadowPlane(shadow.shadowPlane);
        // The drawn planes have d = 0 and so pass through the origin. A point on the plane is its
        // own shadow, whatever the light's position.
        const ScreenPoint p = shadowPoint({0, 0, 0}, shadow, viewport);
        EXPECT_EQ(p.x, 440) << seed;
        EXPECT_EQ(p.y, 462) << seed;
    }
    // Plane z = 0 and the light at (-500, -500, -900): a point 100 behind the plane moves by
    // 100 * V = 100 * (500, 500, 1000) / 1224.74 = (40.8, 40.8) from the centre.
    ShadowState shadow;
    shadow.shadowPlane = {0, 0, 1, 0};
    ScreenPoint p = shadowPoint({0, 0, 100}, shadow, viewport);
    // 440 + 40.8 is rounded to 481; cutting off the fraction would give 480.
    EXPECT_EQ(p.x, 440 + 41);
    EXPECT_EQ(p.y, 462 + 41);
    // A point on the plane stays where it is, scaled by the cosine (about 0.9999 here).
    shadow.spotLightPosition = {0, 0, -900};
    p = shadowPoint({10, -10, 0}, shadow, viewport);
    EXPECT_EQ(p.x, 450);
    EXPECT_EQ(p.y, 452);
    // Far out of range saturates instead of wrapping: with the plane x = 0, q is about
    // (1.41e12, -1.41e12). NaN lands on -32768.
    shadow.shadowPlane = {1, 0, 0, 0};
    p = shadowPoint({1.0e12f, -1.0e12f, 0}, shadow, viewport);
    EXPECT_EQ(p.x, 32767);
    EXPECT_EQ(p.y, -32768);
    p = shadowPoint({std::nanf(""), 0, 0}, shadow, viewport);
    EXPECT_EQ(p.x, -32768);
}

TEST(ShadowPass, FloorThenOneToneShadowWithAFreshMask) {
    constexpr int w = 64, h = 48;
    const Viewport viewport = viewportOf(w, h);
    auto texture = std::make_unique<TextureMap>();
    // With one colour throughout the map, the expected floor does not depend on which texel a
    // pixel reads.
    for (std::uint32_t& t : texture->texels) t = kFloorColour;
    std::vector<Vec3> screen{{-10, -10, 0}, {10, -10, 0}, {-10, 10, 0}};
    std::vector<Triangle> triangles{{{0, 1, 2}}};
    Mesh mesh;
    mesh.vertexCount = 3;
    mesh.triangleCount = 1;
    mesh.screenVertices = pageArrayOf(screen);
    mesh.triangles = pageArrayOf(triangles);
    ShadowState shadow;
    shadow.shadowPlane = {0, 0, 1, 0};
    shadow.spotLightPosition = {0, 0, -900};

    // One participant draws the whole viewport; three share it in twelve bands of four rows.
    for (const int participants : {1, 3}) {
        WorkerPool pool(participants);
        ShadowWork work;
        TestViewport vp(false, w, h);
        // A set byte means already darkened, so the shadow appears only if the pass clears the
        // mask before drawing it.
        std::vector<std::uint8_t> mask(static_cast<size_t>(w) * h, 1);  // left over from an earlier frame
        drawShadowPass(mesh, shadow, *texture, viewport, vp.target, mask.data(), pool, work);
        // The shadow is the triangle (22, 14), (42, 14), (22, 34): row y covers columns 22 to
        // 41 - (y - 14).
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint32_t expected = kFloorColour;
                // Rows 14 to 33 run across several of the four-row bands, so a seam between
                // participants would show up as a missing or doubly darkened row.
                if (y >= 14 && y <= 33 && x >= 22 && x <= 41 - (y - 14)) expected = kDarkened;
                ASSERT_EQ(vp.pixel(x, y), expected) << participants << ": " << x << "," << y;
                // Pixels in the shadow keep the floor's depth too, because the shadow changes
                // colour alone.
                ASSERT_EQ(vp.depth(x, y), kFloorDepth16 * 256) << participants << ": " << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace ostrevan
