/*
 * Checks the shading-model tables, the small conversions of triangle setup, and drawTriangles. The
 * helpers are first held to values worked out by hand. A Scene then supplies a mesh, maps and
 * lights, its source() packs them for one model, and drawTriangles paints a band into a small
 * viewport whose frame is read back. Later tests build on earlier ones: shadingBand decides which
 * pixels a band may touch, and sphereCoord with shadeMapTexel predicts a flat colour. A viewport
 * must be built with the depth kind its model needs, which usesFloatDepth tells.
 */
#include "render/setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mesh_fixture.h"
#include "raster_fixture.h"
#include "scene/vectors.h"

namespace ostrevan {
namespace {

using testing::TestViewport;

TEST(ShadingModels, NamesAreThirtySixCharactersSpacePadded) {
    for (int m = 0; m < kShadingModelCount; ++m) {
        // Stops the test here on a null name, because strlen below would read through it.
        ASSERT_NE(shadingModelName(m), nullptr) << m;
        EXPECT_EQ(std::strlen(shadingModelName(m)), 36u) << m;
    }
    EXPECT_STREQ(shadingModelName(15), "Real Phongs Shading                 ");
    EXPECT_STREQ(shadingModelName(13), "Simple line without z coord. interp.");
    EXPECT_STREQ(shadingModelName(8), "Bump and Texture Mapping Pararell   ");
    EXPECT_STREQ(shadingModelName(kFileLook), "The file's own look                 ");
    EXPECT_EQ(shadingModelName(kFileLook + 1), nullptr);
    EXPECT_EQ(shadingModelName(-1), nullptr);
}

TEST(ShadingModels, BandsOfAnEightyEightyByNineTwentyFourViewport) {
    struct Case {
        int model, index;
        Band band;
    };
    // Bands are half-open: rows top to bottom - 1, columns left to right - 1. Model 2 splits 924
    // rows at 462. For model 15 bit 0 of the index picks the right half and bit 1 the lower half,
    // so index 2 is rows 462..923, columns 0..439. Models 10 and 13 get the whole viewport, and an
    // index past the last band gives an empty one.
    const std::vector<Case> cases = {
        {2, 0, {0, 462, 0, 880}},   {2, 1, {462, 924, 0, 880}},   {0, 1, {462, 924, 0, 880}},
        {15, 0, {0, 462, 0, 440}},  {15, 1, {0, 462, 440, 880}},  {15, 2, {462, 924, 0, 440}},
        {15, 3, {462, 924, 440, 880}}, {10, 1, {0, 924, 0, 880}}, {13, 0, {0, 924, 0, 880}},
        {2, 2, {0, 0, 0, 0}},       {15, 4, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Band b = shadingBand(c.model, c.index, 880, 924);
        // Compared as vectors so that a failure prints all four borders at once.
        EXPECT_EQ((std::vector<int>{b.top, b.bottom, b.left, b.right}),
                  (std::vector<int>{c.band.top, c.band.bottom, c.band.left, c.band.right}))
            << "model " << c.model << " band " << c.index;
    }
}

TEST(TriangleSetup, ScreenCoordinatesRoundToEvenAndOutOfRangeBecomesTheMarker) {
    // Rounding comes before the range check: 32767.5 goes to the even 32768, which no longer fits
    // 16 bits and becomes -32768, while 32766.6 goes to 32767 and stays. A true -32768 has the
    // same value as the marker, so a result cannot tell the two apart.
    const std::vector<std::pair<float, int>> cases = {
        {10.5f, 10}, {11.5f, 12}, {-2.5f, -2}, {-0.4f, 0}, {32767.0f, 32767}, {32767.5f, -32768},
        {-32768.0f, -32768}, {-32768.5f, -32768}, {-32769.0f, -32768}, {40000.0f, -32768},
        {std::numeric_limits<float>::quiet_NaN(), -32768}, {std::numeric_limits<float>::infinity(), -32768},
        {32766.6f, 32767}, {-32767.4f, -32767},
    };
    for (const auto& [v, expected] : cases) EXPECT_EQ(screenCoordinate(v), expected) << v;
}

TEST(TriangleSetup, SphereCoordOfUnitNormals) {
    struct Case {
        Vec3 n;
        int u, v;
    };
    // The values follow 255 + 255 * component, so a unit normal stays within 0..510 on both axes:
    // x = -1 gives 0 and x = 1 gives 510.
    const std::vector<Case> cases = {
        {{0, 0, -1}, 255, 255}, {{1, 0, 0}, 510, 255}, {{0, -1, 0}, 255, 0},
        {{-1, 0, 0}, 0, 255},   {{0.5f, 0.25f, 0}, 382, 319},  // 382.5 rounds to even, 318.75 up
    };
    for (const Case& c : cases) {
        const TexCoord uv = sphereCoord(c.n);
        EXPECT_EQ(uv.u, c.u) << c.n.x << "," << c.n.y;
        EXPECT_EQ(uv.v, c.v) << c.n.x << "," << c.n.y;
    }
}

TEST(TriangleSetup, SpotLightColoursOfTheFirstDefaultLight) {
    // The colour bytes stand in the order green, red, blue: the first colour {51, 71, 11} comes
    // back as blue 11, green 51, red 71 when the surface faces away.
    const Light light{0.0f, 0.0f, -1.0f, {51, 71, 11, 0}, {15, 99, 17, 0}, {255, 255, 5, 0}, 5};
    const Vec3 spot{-500.0f, -500.0f, -900.0f};
    struct Case {
        const char* what;
        Vec3 s, n;
        int blue, green, red;
    };
    // In the second case the spot lies 1000 straight along the normal, so all three colours count
    // in full: blue 11 + 17 + 5 = 33, while green 51 + 15 + 255 = 321 and red 71 + 99 + 255 = 425
    // are held at 255.
    const std::vector<Case> cases = {
        {"facing away", {0, 0, 0}, {0, 0, 1}, 11, 51, 71},
        {"facing the light", {-500.0f, -500.0f, 100.0f}, {0, 0, -1}, 33, 255, 255},
    };
    for (const Case& c : cases) {
        const ShadeVertex v = spotLightColour(light, spot, c.s, c.n);
        EXPECT_EQ(v.blue, c.blue) << c.what;
        EXPECT_EQ(v.green, c.green) << c.what;
        EXPECT_EQ(v.red, c.red) << c.what;
        EXPECT_EQ(v.depth16, screenCoordinate(c.s.z)) << c.what;
    }
}

// One mesh, its shading resources and a viewport, for driving drawTriangles.
struct Scene {
    std::vector<Vec3> screen, normals;
    std::vector<Triangle> triangles;
    std::vector<TexCoord> textureCoords;
    Mesh mesh;
    std::unique_ptr<ShadingResources> shading = std::make_unique<ShadingResources>();

    Scene(std::vector<Vec3> s, std::vector<Vec3> n, std::vector<Triangle> t)
        : screen(std::move(s)), normals(std::move(n)), triangles(std::move(t)) {
        // Counts come from the members, since the parameters have been moved from by now.
        mesh.vertexCount = static_cast<std::uint32_t>(screen.size());
        mesh.triangleCount = static_cast<std::uint32_t>(triangles.size());
        mesh.screenVertices = pageArrayOf(screen);
        mesh.rotatedNormals = pageArrayOf(normals);
        mesh.triangles = pageArrayOf(triangles);
        // Spread over the texture, all inside 0..511.
        for (size_t i = 0; i < screen.size(); ++i)
            textureCoords.push_back({static_cast<std::int16_t>((i * 97 + 13) % 512),
                                     static_cast<std::int16_t>((i * 211 + 40) % 512)});
        // Must follow the loop above, which fills the vector.
        mesh.textureCoords = pageArrayOf(textureCoords);
        // Every texel different, so a wrong look-up shows.
        for (int i = 0; i < kMapTexels; ++i) {
            // The product wraps modulo 2^32, and the odd factor keeps the low 24 bits distinct
            // from texel to texel. The top byte is cleared here so that the flat models' 0xff top
            // byte can be told from a Gouraud pixel.
            shading->shadeMap.texels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0x00ffffffu;
            shading->environmentMap.texels[i] = static_cast<std::uint32_t>(i * 40503u) | 0xff000000u;
            shading->textureMap.texels[i] = static_cast<std::uint32_t>(i * 2246822519u);
            // Heights wrap at 256: texel 100 of the first row gives 300, stored as 44.
            shading->bumpMap.heights[i] = static_cast<std::uint8_t>((i % 512) * 3 + (i / 512) * 5);
        }
        const Light defaults[kLightCount] = {
            {0.0f, 0.0f, -1.0f, {51, 71, 11, 0}, {15, 99, 17, 0}, {255, 255, 5, 0}, 5},
            {-0.5f, -0.5f, -1.0f, {1, 255, 1, 0}, {1, 1, 1, 0}, {255, 255, 255, 0}, 5},
            {0.5f, 0.5f, -1.0f, {13, 1, 1, 0}, {70, 30, 70, 0}, {25, 255, 255, 0}, 5}};
        for (int i = 0; i < kLightCount; ++i) {
            shading->lights[i] = defaults[i];
            // The direction is normalized in a Vec3 copy and written back: {-0.5, -0.5, -1} has
            // length about 1.225 and becomes roughly {-0.41, -0.41, -0.82}.
            Vec3 d{defaults[i].x, defaults[i].y, defaults[i].z};
            vec3Normalize(d);
            shading->lights[i].x = d.x;
            shading->lights[i].y = d.y;
            shading->lights[i].z = d.z;
        }
    }
    // Holds plain pointers into this Scene, so the Scene must outlive the source and stay where it
    // is while one is in use.
    TriangleSource source(int model) const { return {&mesh, shading.get(), {-500, -500, -900}, model}; }
};

bool usesFloatDepth(int model) { return model == 10 || model == 15; }

Scene sampleScene() {
    // Two overlapping triangles with varied normals, crossing the band and quadrant borders.
    const float a = 0.6f, b = 0.8f;
    // The normals have unit length (0.36² + 0.48² + 0.8² = 1), which keeps their sphere
    // coordinates inside the map.
    return Scene({{3.4f, 2.6f, 10.0f}, {60.2f, 20.0f, -5.0f}, {15.0f, 46.0f, 3.0f}, {50.0f, 3.0f, 0.0f},
                  {62.0f, 44.0f, 0.0f}, {1.0f, 30.0f, 8.0f}},
                 {{0, 0, -1}, {a, 0, -b}, {0, -a, -b}, {-a, 0, -b}, {0, a, -b}, {0.36f, 0.48f, -0.8f}},
                 {{{0, 1, 2}}, {{3, 4, 5}}});
}

TEST(TriangleSetup, FlatColourIsTheGouraudVertexColourWithTopByteSet) {
    const Vec3 n{0.28f, -0.96f, 0.0f};
    for (int model : {1, 10}) {
        // One normal at all three corners makes the Gouraud colour constant across the triangle,
        // so it can be compared pixel by pixel with a flat fill.
        Scene scene({{5, 5, 1}, {50, 9, 1}, {20, 40, 1}}, {n, n, n}, {{{0, 1, 2}}});
        TestViewport gouraud(false), flat(usesFloatDepth(model));
        DrawTarget lines;
        for (int band = 0; band < 2; ++band) {
            drawTriangles(scene.source(2), band, gouraud.target, lines);
            drawTriangles(scene.source(model), band, flat.target, lines);
        }
        const std::uint32_t vertexColour = shadeMapTexel(scene.shading->shadeMap, sphereCoord(n));
        EXPECT_EQ(flatColour(scene.shading->shadeMap, n, n, n), vertexColour | 0xff000000u);
        EXPECT_EQ(gouraud.pixel(20, 20), vertexColour);
        // Walks the whole frame, so the flat model must cover exactly the pixels the Gouraud one
        // does, as well as match their colour.
        for (size_t i = 0; i < flat.frame.size(); ++i) {
            const bool covered = gouraud.frame[i] != testing::kBackground;
            ASSERT_EQ(flat.frame[i], covered ? (gouraud.frame[i] | 0xff000000u) : testing::kBackground)
                << "model " << model << " pixel " << i;
        }
    }
}

TEST(TriangleSetup, NothingIsDrawnWithoutTrianglesOrForModelsStillToCome) {
    Scene scene = sampleScene();
    for (int model = 0; model < kShadingModelCount; ++model) {
        TestViewport vp(usesFloatDepth(model));
        DrawTarget lines;
        Scene empty = sampleScene();
        // Only the count is zeroed; the triangle array stays filled, so drawing has to obey the
        // count.
        empty.mesh.triangleCount = 0;
        for (int band = 0; band < 4; ++band) drawTriangles(empty.source(model), band, vp.target, lines);
        EXPECT_EQ(std::count(vp.frame.begin(), vp.frame.end(), testing::kBackground),
                  static_cast<long>(vp.frame.size()))
            << "model " << model;
        // The same viewport can be reused because the check above found it still all background.
        // Four bands suit the quadrant model; for a two-band model the extra indices are empty.
        for (int band = 0; band < 4; ++band) drawTriangles(scene.source(model), band, vp.target, lines);
        const bool anyDrawn = std::count(vp.frame.begin(), vp.frame.end(), testing::kBackground) <
                              static_cast<long>(vp.frame.size());
        // Works both ways: a model reported as drawn must leave pixels, and one reported as not
        // drawn must leave none.
        EXPECT_EQ(anyDrawn, shadingModelDrawn(model)) << "model " << model;
    }
}

TEST(TriangleSetup, ASquareFillingTheViewportIsDrawnWholeByItsBands) {
    // Its corners lie on the first and last rows, none inside a band or quadrant.
    const Vec3 n{0, 0, -1};
    // The corners at x = 64 and y = 48 lie on the exclusive right and bottom borders, and both
    // triangles share the diagonal from corner 1 to corner 3, where a gap would leave background
    // showing.
    const Scene scene({{0, 0, 10}, {64, 0, 10}, {64, 48, 10}, {0, 48, 10}}, {n, n, n, n},
                      {{{0, 1, 3}}, {{1, 2, 3}}});
    for (int model : {0, 1, 2, 3, 4, 5, 6, 7, 8, 15}) {
        TestViewport vp(usesFloatDepth(model));
        DrawTarget lines;
        for (int band = 0; band < (model == 15 ? 4 : 2); ++band) drawTriangles(scene.source(model), band, vp.target, lines);
        EXPECT_EQ(std::count(vp.frame.begin(), vp.frame.end(), testing::kBackground), 0) << "model " << model;
    }
}

TEST(TriangleSetup, EachBandWritesOnlyItsOwnPixelsAndBandsRunTogether) {
    // Run under ThreadSanitizer this also proves the bands share no pixel.
    for (int model : {0, 1, 2, 3, 4, 5, 6, 7, 8, 15}) {
        const Scene scene = sampleScene();
        const int bands = model == 15 ? 4 : 2;
        TestViewport sequential(usesFloatDepth(model));
        for (int band = 0; band < bands; ++band) {
            // A fresh viewport for each band, so that a stray pixel is known to come from this
            // band.
            TestViewport one(usesFloatDepth(model));
            DrawTarget lines;
            drawTriangles(scene.source(model), band, one.target, lines);
            const Band rect = shadingBand(model, band, one.width, one.height);
            long inside = 0;
            for (int y = 0; y < one.height; ++y)
                for (int x = 0; x < one.width; ++x) {
                    if (!one.drawn(x, y)) continue;
                    ASSERT_TRUE(y >= rect.top && y < rect.bottom && x >= rect.left && x < rect.right)
                        << "model " << model << " band " << band << " wrote " << x << "," << y;
                    ++inside;
                    // Gathers the bands, drawn one at a time, into the frame that the threaded run
                    // must reproduce.
                    sequential.pixel(x, y) = one.pixel(x, y);
                }
            // Without a pixel in the band the border check above would pass without testing
            // anything.
            EXPECT_GT(inside, 0) << "model " << model << " band " << band;
        }
        TestViewport threaded(usesFloatDepth(model));
        std::vector<std::thread> workers;
        // One line target per band, sized before the threads start, so the workers share only the
        // viewport's target and no element moves under them.
        std::vector<DrawTarget> lines(bands);
        for (int band = 0; band < bands; ++band)
            workers.emplace_back([&, band] { drawTriangles(scene.source(model), band, threaded.target, lines[band]); });
        // The frame may be read only after all workers have finished.
        for (std::thread& w : workers) w.join();
        EXPECT_EQ(threaded.frame, sequential.frame) << "model " << model;
    }
}

}  // namespace
}  // namespace ostrevan
