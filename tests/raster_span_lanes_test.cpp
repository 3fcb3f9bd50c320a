// The vector pixel loops against their scalar twins: each vectorised span family (Gouraud, Gouraud
// textured, textured, double textured, Phong, the file's own look) draws the same seeded random triangles once with
// each lane width, and the frames and depth buffers must agree byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "raster/bump.h"
#include "raster/gouraud.h"
#include "raster/gouraud_textured.h"
#include "raster/look.h"
#include "raster/phong.h"
#include "raster/textured.h"
#include "raster_fixture.h"
#include "shading/resources.h"

namespace ostrevan {
namespace {

using testing::TestViewport;

// Not a multiple of four or eight, so that spans end in partial groups at both edges.
constexpr int kWidth = 70, kHeight = 50;

enum class Family { gouraud, gouraudTextured, textured, doubleTextured, phong, look };

struct Maps {
    std::unique_ptr<ShadingResources> shading = std::make_unique<ShadingResources>();
    PhongLights phong{};
    PhongLights phongWithoutFourth{};  // the same lights with their fourth weights 0, as at start-up
    LookImage image;                   // 16 x 8 random texels

    explicit Maps(std::uint32_t seed) {
        std::mt19937 random(seed);
        for (int i = 0; i < kMapTexels; ++i) {
            shading->textureMap.texels[i] = static_cast<std::uint32_t>(random());
            shading->environmentMap.texels[i] = static_cast<std::uint32_t>(random());
        }
        std::uniform_real_distribution<float> axis(-1.0f, 1.0f);
        std::uniform_int_distribution<int> weight(0, 255);
        Light lights[kLightCount];
        for (Light& l : lights) {
            l.x = axis(random);
            l.y = axis(random);
            l.z = -std::abs(axis(random));
            const auto channels = [&] {
                return LightChannels{static_cast<std::int16_t>(weight(random)), static_cast<std::int16_t>(weight(random)),
                                     static_cast<std::int16_t>(weight(random)), static_cast<std::int16_t>(weight(random))};
            };
            l.diffuse = channels();
            l.specular = channels();
        }
        phong = makePhongLights(lights);
        for (Light& l : lights) l.diffuse.fourth = l.specular.fourth = 0;
        phongWithoutFourth = makePhongLights(lights);
        image.widthLog2 = 4;
        image.heightLog2 = 3;
        image.texels.resize(16 * 8);
        for (std::uint32_t& t : image.texels) t = static_cast<std::uint32_t>(random()) & 0x00ffffffu;
    }
};

// Draws 600 triangles of one family, all from seed: big ones reaching past every viewport edge,
// tiny ones (one-pixel spans), depths from a set of three so that overlaps tie, shades past the
// colour range, every fourth triangle drawn twice (every pixel a tie the second time), and a
// random band each.
void drawRandomTriangles(Family family, std::uint32_t seed, const Maps& maps, FrameTarget& target) {
    std::mt19937 random(seed);
    const auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const auto i16 = [](int v) { return static_cast<std::int16_t>(v); };
    const ShadingResources& s = *maps.shading;
    for (int t = 0; t < 600; ++t) {
        ScreenPoint p[3];
        const bool tiny = uniform(0, 2) == 0;
        const int cx = uniform(-15, kWidth + 15), cy = uniform(-10, kHeight + 10);
        for (ScreenPoint& q : p) {
            q = tiny ? ScreenPoint{i16(cx + uniform(-2, 2)), i16(cy + uniform(-2, 2))}
                     : ScreenPoint{i16(uniform(-40, kWidth + 40)), i16(uniform(-20, kHeight + 20))};
        }
        const int top = uniform(0, kHeight), bottom = uniform(top, kHeight);
        const int left = uniform(0, kWidth), right = uniform(left, kWidth);
        const Band band{i16(top), i16(bottom), i16(left), i16(right)};
        // One triangle in four lies at one depth throughout, so that whole spans tie with others.
        const bool level = uniform(0, 3) == 0;
        const std::int16_t levelDepth = i16(100 * uniform(1, 3));
        const auto depth16 = [&] {
            if (level) return levelDepth;
            return i16(uniform(0, 3) == 0 ? uniform(-30000, 30000) : 100 * uniform(1, 3));
        };
        // Now and then a shade outside 0..255, which the pixel clamps.
        const auto colour = [&] { return i16(uniform(0, 7) == 0 ? uniform(-600, 900) : uniform(0, 255)); };
        const auto anyCoord = [&] { return TexCoord{i16(uniform(-600, 1200)), i16(uniform(-600, 1200))}; };
        const int repeats = t % 4 == 0 ? 2 : 1;
        switch (family) {
            case Family::gouraud: {
                GouraudVertex v[3];
                for (int i = 0; i < 3; ++i) v[i] = {p[i], {colour(), colour(), colour(), depth16()}};
                for (int r = 0; r < repeats; ++r) fillGouraudTriangle(v, top, bottom, target);
                break;
            }
            case Family::gouraudTextured: {
                GouraudTexturedVertex v[3];
                for (int i = 0; i < 3; ++i) v[i] = {p[i], {colour(), colour(), colour(), depth16()}, anyCoord()};
                for (int r = 0; r < repeats; ++r) fillGouraudTexturedTriangle(v, s.textureMap, top, bottom, target);
                break;
            }
            case Family::textured: {
                // Mostly inside the map (a corner outside it leaves the triangle undrawn).
                TexturedVertex v[3];
                for (int i = 0; i < 3; ++i)
                    v[i] = {p[i], uniform(0, 20) == 0 ? anyCoord() : TexCoord{i16(uniform(0, 511)), i16(uniform(0, 511))},
                            depth16()};
                for (int r = 0; r < repeats; ++r) fillTexturedTriangle(v, s.textureMap.texels, top, bottom, target);
                break;
            }
            case Family::doubleTextured: {
                BumpVertex v[3];
                for (int i = 0; i < 3; ++i) v[i] = {p[i], depth16(), anyCoord(), anyCoord()};
                for (int r = 0; r < repeats; ++r) fillDoubleTexturedTriangle(v, band, target, s.environmentMap, s.textureMap);
                break;
            }
            case Family::phong: {
                std::uniform_real_distribution<float> axis(-1.0f, 1.0f);
                PhongVertex v[3];
                for (int i = 0; i < 3; ++i) {
                    // Now and then a zero normal, whose lighting is NaN throughout.
                    const bool zero = uniform(0, 30) == 0;
                    const __m128 n = zero ? _mm_setzero_ps()
                                          : _mm_setr_ps(axis(random), axis(random), -std::abs(axis(random)), 0.0f);
                    const float depth = uniform(0, 3) == 0 ? axis(random) * 5000.0f : 0.5f * uniform(1, 3);
                    v[i] = {p[i], depth, n};
                }
                const PhongLights& lights = seed % 2 == 0 ? maps.phongWithoutFourth : maps.phong;
                for (int r = 0; r < repeats; ++r) fillPhongTriangle(v, band, lights, target);
                break;
            }
            case Family::look: {
                // Normals of any length (now and then zero), coordinates far outside the image,
                // and half the triangles without an image.
                std::uniform_real_distribution<float> axis(-1.0f, 1.0f);
                LookVertex v[3];
                for (int i = 0; i < 3; ++i) {
                    const bool zero = uniform(0, 30) == 0;
                    const float depth = uniform(0, 3) == 0 ? axis(random) * 5000.0f : 0.5f * uniform(1, 3);
                    v[i] = {p[i], depth, zero ? 0.0f : axis(random), zero ? 0.0f : axis(random),
                            zero ? 0.0f : 3.0f * axis(random), static_cast<std::uint32_t>(random()) & 0x00ffffffu,
                            40.0f * axis(random), 40.0f * axis(random)};
                }
                const LookSurface surface{(axis(random) + 1) / 2, (axis(random) + 1) / 2, 1.0f,
                                          t % 2 == 0 ? &maps.image : nullptr};
                for (int r = 0; r < repeats; ++r) fillLookTriangle(v, surface, top, bottom, target);
                break;
            }
        }
    }
}

const char* laneName(SpanLanes lanes) {
    switch (lanes) {
        case SpanLanes::sse: return "sse";
        case SpanLanes::avx2: return "avx2";
        case SpanLanes::avx512: return "avx512";
        case SpanLanes::scalar: break;
    }
    return "scalar";
}

TEST(SpanLanes, VectorLoopsDrawWhatTheScalarTwinsDraw) {
    const Maps maps(20261222);
    const struct {
        Family family;
        const char* name;
        bool floatDepth;
    } families[] = {
        {Family::gouraud, "gouraud", false},
        {Family::gouraudTextured, "gouraud textured", false},
        {Family::textured, "textured", false},
        {Family::doubleTextured, "double textured", false},
        {Family::phong, "phong", true},
        {Family::look, "look", true},
    };
    std::vector<SpanLanes> vectorLanes = {SpanLanes::sse};
    for (const SpanLanes wider : {SpanLanes::avx2, SpanLanes::avx512})
        if (spanLanesAvailable(wider)) vectorLanes.push_back(wider);
    for (const auto& f : families) {
        for (std::uint32_t seed = 1; seed <= 4; ++seed) {
            TestViewport scalar(f.floatDepth, kWidth, kHeight);
            scalar.target.lanes = SpanLanes::scalar;
            drawRandomTriangles(f.family, seed, maps, scalar.target);
            int drawn = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) drawn += scalar.drawn(x, y) ? 1 : 0;
            // The random bands and triangles leave some of the viewport untouched, but most is drawn.
            EXPECT_GT(drawn, kWidth * kHeight / 2) << f.name << " seed " << seed;
            for (const SpanLanes lanes : vectorLanes) {
                TestViewport vector(f.floatDepth, kWidth, kHeight);
                vector.target.lanes = lanes;
                drawRandomTriangles(f.family, seed, maps, vector.target);
                int differences = 0;
                for (size_t i = 0; i < scalar.frame.size(); ++i)
                    differences += scalar.frame[i] != vector.frame[i] || scalar.depthMemory[i] != vector.depthMemory[i];
                EXPECT_EQ(differences, 0) << f.name << " with " << laneName(lanes) << " lanes, seed " << seed;
            }
        }
    }
}

}  // namespace
}  // namespace ostrevan
