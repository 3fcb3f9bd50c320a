/*
 * Checks the lit span and triangle drawing on small viewports with float depth. Normalised lights
 * are turned into a PhongLights, which goes to the drawing call together with a Band limiting rows
 * and columns. Results are compared exactly, either with a known colour or with the same shape
 * drawn in one go. Viewports are not reused between independent cases, because a pixel at equal
 * depth is left alone and old depths would block the next draw.
 */
#include "raster/phong.h"

#include <gtest/gtest.h>

#include <vector>

#include "raster_fixture.h"
#include "scene/vectors.h"

namespace ostrevan {
namespace {

using testing::TestViewport;

// The three lights as they start, directions normalised.
std::vector<Light> defaultLights() {
    std::vector<Light> lights = {
        {0.0f, 0.0f, -1.0f, {51, 71, 11, 0}, {15, 99, 17, 0}, {255, 255, 5, 0}, 5},
        {-0.5f, -0.5f, -1.0f, {1, 255, 1, 0}, {1, 1, 1, 0}, {255, 255, 255, 0}, 5},
        {0.5f, 0.5f, -1.0f, {13, 1, 1, 0}, {70, 30, 70, 0}, {25, 255, 255, 0}, 5},
    };
    // The normalised copy has to be written back field by field. (-0.5, -0.5, -1) has length about
    // 1.225 and becomes about (-0.408, -0.408, -0.816).
    for (Light& l : lights) {
        Vec3 d{l.x, l.y, l.z};
        vec3Normalize(d);
        l.x = d.x;
        l.y = d.y;
        l.z = d.z;
    }
    return lights;
}

// Each argument must be in 0..255, or it spills into the neighbouring channel. rgb(51, 255, 255)
// is 0x33ffff.
std::uint32_t rgb(int r, int g, int b) { return static_cast<std::uint32_t>(r << 16 | g << 8 | b); }

// The order is top, bottom, left, right, with bottom and right exclusive.
Band wholeViewport(const TestViewport& vp) {
    return {0, static_cast<std::int16_t>(vp.height), 0, static_cast<std::int16_t>(vp.width)};
}

TEST(PhongSpan, DefaultLightsGiveTheColoursOfTheLightSum) {
    const std::vector<Light> lights = defaultLights();
    const PhongLights phong = makePhongLights(lights.data());
    struct Case {
        const char* what;
        __m128 normal;
        std::uint32_t pixel;
    };
    // h is 1/sqrt(2), so (h, -h, 0) has unit length. Against lights 2 and 3 its x and y products
    // cancel, and light 1 has only a z part.
    const float h = 0.70710678f;
    const std::vector<Case> cases = {
        // Light 1 gives blue and green 255 but red 16; lights 2 and 3 give red about 51.19.
        {"facing the viewer", _mm_setr_ps(0.0f, 0.0f, -1.0f, 0.0f), rgb(51, 255, 255)},
        // Perpendicular to all three lights: every d is 0.
        {"all cosines zero", _mm_setr_ps(h, -h, 0.0f, 0.0f), rgb(0, 0, 0)},
        // The length does not matter: the normal is renormalised per pixel.
        {"unnormalised", _mm_setr_ps(0.0f, 0.0f, -3.0f, 0.0f), rgb(51, 255, 255)},
    };
    for (const Case& c : cases) {
        TestViewport vp(true);
        // Equal depth and normal at both ends make every step 0, so one expected colour holds for
        // columns 2..8. Column 9 is the exclusive end.
        phongSpan(6, {2, 5.0f, c.normal}, {9, 5.0f, c.normal}, wholeViewport(vp), phong, vp.target);
        for (int x = 2; x < 9; ++x) {
            EXPECT_EQ(vp.pixel(x, 6), c.pixel) << c.what << " x " << x;
            EXPECT_EQ(vp.depthFloat(x, 6), 5.0f) << c.what;
        }
        EXPECT_FALSE(vp.drawn(9, 6)) << c.what;
    }
}

TEST(PhongSpan, EqualDepthIsNotDrawn) {
    const std::vector<Light> lights = defaultLights();
    const PhongLights phong = makePhongLights(lights.data());
    TestViewport vp(true);
    for (int x = 0; x < vp.width; ++x) vp.depthFloat(x, 1) = 5.0f;
    const __m128 n = _mm_setr_ps(0.0f, 0.0f, -1.0f, 0.0f);
    phongSpan(1, {0, 5.0f, n}, {30, 5.0f, n}, wholeViewport(vp), phong, vp.target);
    for (int x = 0; x < vp.width; ++x) EXPECT_FALSE(vp.drawn(x, 1)) << x;
}

TEST(PhongSpan, SpanAcrossTheQuadrantBorderMatchesAnUndividedSpan) {
    // Steps that are exact in single precision, so the clipped start of the right half is exact
    // and both halves must reproduce the undivided span bit for bit.
    const std::vector<Light> lights = defaultLights();
    const PhongLights phong = makePhongLights(lights.data());
    // Over 64 columns the depth step is 1 and the normal steps are 1/64, -1/128 and 1/256. At
    // column 32 that gives depth 33 and normal (0, 0, -0.625) without rounding.
    const PhongSpanEnd a{0, 1.0f, _mm_setr_ps(-0.5f, 0.25f, -0.75f, 0.0f)};
    const PhongSpanEnd b{64, 65.0f, _mm_setr_ps(0.5f, -0.25f, -0.5f, 0.0f)};
    TestViewport whole(true), split(true);
    phongSpan(30, a, b, wholeViewport(whole), phong, whole.target);
    const Band leftQuadrant{24, 48, 0, 32}, rightQuadrant{24, 48, 32, 64};
    // The ends are swapped here, so the result must not depend on which one comes first.
    phongSpan(30, b, a, rightQuadrant, phong, split.target);
    for (int x = 0; x < 64; ++x) EXPECT_EQ(split.drawn(x, 30), x >= 32) << x;
    phongSpan(30, a, b, leftQuadrant, phong, split.target);
    EXPECT_EQ(split.frame, whole.frame);
    EXPECT_EQ(split.depthMemory, whole.depthMemory);
    // The span is lit, not uniform: the colour changes along it.
    EXPECT_NE(whole.pixel(0, 30), whole.pixel(63, 30));
}

TEST(PhongTriangle, DrawsOnlyInsideItsQuadrant) {
    const std::vector<Light> lights = defaultLights();
    const PhongLights phong = makePhongLights(lights.data());
    const __m128 n = _mm_setr_ps(0.0f, 0.0f, -1.0f, 0.0f);
    // The corners lie in three quadrants. The edge from (60, 12) to (20, 45) is near column 45 at
    // row 24, so the fourth quadrant is crossed too.
    const PhongVertex v[3] = {{{5, 5}, 1.0f, n}, {{60, 12}, 1.0f, n}, {{20, 45}, 1.0f, n}};
    const Band quadrants[4] = {{0, 24, 0, 32}, {0, 24, 32, 64}, {24, 48, 0, 32}, {24, 48, 32, 64}};
    TestViewport all(true);
    fillPhongTriangle(v, wholeViewport(all), phong, all.target);
    TestViewport pieces(true);
    // Each quadrant gets its own viewport, so a stray pixel can be traced to the call that drew
    // it.
    for (const Band& q : quadrants) {
        TestViewport one(true);
        fillPhongTriangle(v, q, phong, one.target);
        for (int y = 0; y < one.height; ++y)
            for (int x = 0; x < one.width; ++x)
                if (one.drawn(x, y)) {
                    ASSERT_TRUE(y >= q.top && y < q.bottom && x >= q.left && x < q.right) << x << "," << y;
                    pieces.pixel(x, y) = one.pixel(x, y);
                }
    }
    // Only colours were copied into pieces, so only the frames can be compared. A pixel missed by
    // its quadrant would show up here.
    EXPECT_EQ(pieces.frame, all.frame);
}

}  // namespace
}  // namespace ostrevan
