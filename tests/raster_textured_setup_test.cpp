// Models 3 to 8 through drawTriangles: each gets its rasterizer with the right maps and the right
// per-corner coordinates.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "mesh_fixture.h"
#include "raster/bump.h"
#include "raster/gouraud_textured.h"
#include "raster/textured.h"
#include "raster_fixture.h"
#include "render/setup.h"

namespace ostrevan {
namespace {

using testing::TestViewport;

// Draws one triangle along two paths, through drawTriangles from a mesh and through the fill
// functions with corners assembled by hand, then compares the colour and depth memory of both.
TEST(TexturedSetup, ModelsThreeToEightReadTheirMapsAndCoordinates) {
    // Fractional positions bring screenCoordinate into play. The expected side calls the same
    // function, so a mismatch points to the wiring of the corners, not to the rounding rule.
    std::vector<Vec3> screen = {{3.4f, 2.6f, 10.0f}, {60.2f, 20.0f, -5.0f}, {15.0f, 46.0f, 3.0f}};
    std::vector<Vec3> normals = {{0.0f, 0.0f, -1.0f}, {0.6f, 0.0f, -0.8f}, {0.0f, -0.6f, -0.8f}};
    std::vector<TexCoord> uv = {{10, 400}, {200, 30}, {90, 120}};
    // The indices are 0, 1, 2, so corner i is also vertex i, and the loops below can index the
    // vertex arrays by corner.
    std::vector<Triangle> triangles = {{{0, 1, 2}}};
    Mesh mesh;
    mesh.vertexCount = 3;
    mesh.triangleCount = 1;
    mesh.screenVertices = pageArrayOf(screen);
    mesh.rotatedNormals = pageArrayOf(normals);
    mesh.textureCoords = pageArrayOf(uv);
    mesh.triangles = pageArrayOf(triangles);
    auto shading = std::make_unique<ShadingResources>();
    // Four unrelated patterns, so that a swapped map or coordinate shows.
    for (int i = 0; i < kMapTexels; ++i) {
        // The index is made unsigned because the products below exceed 32 bits for large n, and
        // unsigned arithmetic wraps where signed overflow would be undefined.
        const auto n = static_cast<std::uint32_t>(i);
        shading->shadeMap.texels[i] = (n * 2654435761u) & 0x00ffffffu;
        shading->environmentMap.texels[i] = (n * 40503u) | 0xff000000u;
        shading->textureMap.texels[i] = n * 2246822519u;
        // The cast keeps the low 8 bits. Heights step by 3 per column and 5 per row, so texel 513
        // (column 1, row 1) holds 3 + 5 = 8.
        shading->bumpMap.heights[i] = static_cast<std::uint8_t>((n % 512) * 3 + (n / 512) * 5);
    }

    // What each corner should carry, taken from the mesh the way the setup reads it.
    ScreenPoint p[3];
    std::int16_t depth16[3];
    TexCoord sphere[3];
    ShadeVertex shade[3];
    for (int i = 0; i < 3; ++i) {
        p[i] = {screenCoordinate(screen[i].x), screenCoordinate(screen[i].y)};
        depth16[i] = screenCoordinate(screen[i].z);
        sphere[i] = sphereCoord(normals[i]);
        // A corner's shade is looked up with its normal's sphere coordinate and unpacked low byte
        // first: a texel 0x00c86432 would give 50, 100, 200.
        const std::uint32_t t = shadeMapTexel(shading->shadeMap, sphere[i]);
        shade[i] = {static_cast<std::int16_t>(t & 0xff), static_cast<std::int16_t>((t >> 8) & 0xff),
                    static_cast<std::int16_t>((t >> 16) & 0xff), depth16[i]};
    }
    const ShadingResources& s = *shading;
    const std::function<void(int model, const Band&, FrameTarget&)> direct = [&](int model, const Band& band,
                                                                                  FrameTarget& target) {
        TexturedVertex tv[3];
        GouraudTexturedVertex gv[3];
        BumpVertex bv[3];
        for (int i = 0; i < 3; ++i) {
            // Model 3 looks up the environment map by normal, so it takes the sphere coordinate;
            // model 5 shares the rasterizer but takes the mesh's own coordinates.
            tv[i] = {p[i], model == 3 ? sphere[i] : uv[i], depth16[i]};
            gv[i] = {p[i], shade[i], uv[i]};
            bv[i] = {p[i], depth16[i], uv[i], sphere[i]};
        }
        if (model == 3) fillTexturedTriangle(tv, s.environmentMap.texels, band.top, band.bottom, target);
        if (model == 5) fillTexturedTriangle(tv, s.textureMap.texels, band.top, band.bottom, target);
        if (model == 6) fillGouraudTexturedTriangle(gv, s.textureMap, band.top, band.bottom, target);
        if (model == 4) fillBumpTriangle(bv, band, target, s.environmentMap, s.bumpMap);
        if (model == 7) fillDoubleTexturedTriangle(bv, band, target, s.environmentMap, s.textureMap);
        if (model == 8) fillBumpTexturedTriangle(bv, band, target, s.environmentMap, s.bumpMap, s.textureMap, uv.data());
    };

    for (int model = 3; model <= 8; ++model) {
        EXPECT_TRUE(shadingModelDrawn(model)) << model;
        TestViewport viaSetup(false), expected(false);
        DrawTarget lines;
        const TriangleSource source{&mesh, shading.get(), {-500, -500, -900}, model};
        // Both bands accumulate in one target per path, and shadingBand supplies the direct path
        // with its limits.
        for (int band = 0; band < 2; ++band) {
            drawTriangles(source, band, viaSetup.target, lines);
            direct(model, shadingBand(model, band, expected.width, expected.height), expected.target);
        }
        // Two empty frames would also compare equal, so the triangle must cover a fair number of
        // pixels first.
        long drawn = 0;
        for (std::uint32_t px : expected.frame) drawn += px != testing::kBackground;
        EXPECT_GT(drawn, 500) << "model " << model;
        EXPECT_EQ(viaSetup.frame, expected.frame) << "model " << model;
        EXPECT_EQ(viaSetup.depthMemory, expected.depthMemory) << "model " << model;
    }
}

}  // namespace
}  // namespace ostrevan
