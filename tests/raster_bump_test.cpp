// The bump, double textured and bump textured triangles.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "raster/bump.h"
#include "raster_fixture.h"

namespace ostrevan {
namespace {

using testing::TestViewport;

// Each of the four bytes (l * t) >> 8, byte by byte.
std::uint32_t byteProducts(std::uint32_t l, std::uint32_t t) {
    std::uint32_t r = 0;
    for (int shift = 0; shift < 32; shift += 8)
        r |= ((((l >> shift) & 0xff) * ((t >> shift) & 0xff)) >> 8) << shift;
    return r;
}

struct Maps {
    std::unique_ptr<EnvironmentMap> environment = std::make_unique<EnvironmentMap>();
    std::unique_ptr<BumpMap> bump = std::make_unique<BumpMap>();
    std::unique_ptr<TextureMap> texture = std::make_unique<TextureMap>();
    Maps() {
        // Every texel different; the environment's top byte is 0xFF as the light maps make it.
        for (int i = 0; i < kMapTexels; ++i) {
            environment->texels[i] = 0xff000000u | static_cast<std::uint32_t>(i);
            texture->texels[i] = static_cast<std::uint32_t>(i) * 2654435761u;
        }
    }
};

struct Corner {
    int x, y;
    TexCoord texture, light;
};

// Draws with model 4, 7 or 8 over the whole viewport; model 8 gets the texture coordinates twice.
void fillModel(int model, const Corner c[3], const Maps& maps, TestViewport& vp, std::int16_t depth16 = 30) {
    BumpVertex v[3];
    TexCoord textureCoords[3];
    for (int i = 0; i < 3; ++i) {
        v[i] = {{static_cast<std::int16_t>(c[i].x), static_cast<std::int16_t>(c[i].y)}, depth16, c[i].texture,
                c[i].light};
        textureCoords[i] = c[i].texture;
    }
    const Band band{0, static_cast<std::int16_t>(vp.height), 0, static_cast<std::int16_t>(vp.width)};
    if (model == 4) fillBumpTriangle(v, band, vp.target, *maps.environment, *maps.bump);
    if (model == 7) fillDoubleTexturedTriangle(v, band, vp.target, *maps.environment, *maps.texture);
    if (model == 8)
        fillBumpTexturedTriangle(v, band, vp.target, *maps.environment, *maps.bump, *maps.texture, textureCoords);
}

// A triangle of about 1100 pixels whose corners all carry the same coordinates, so that every
// pixel reads the same texels.
void fillUniform(int model, TexCoord texture, TexCoord light, const Maps& maps, TestViewport& vp) {
    const Corner c[3] = {{2, 2, texture, light}, {60, 4, texture, light}, {10, 44, texture, light}};
    fillModel(model, c, maps, vp);
}

// Every drawn pixel has the one colour; its depth is stored too.
void expectEveryPixel(const TestViewport& vp, std::uint32_t colour, const char* what) {
    long drawn = 0;
    for (size_t i = 0; i < vp.frame.size(); ++i) {
        if (vp.frame[i] == testing::kBackground) continue;
        ++drawn;
        ASSERT_EQ(vp.frame[i], colour) << what << " pixel " << i;
        ASSERT_EQ(vp.depthMemory[i], 30 * 256) << what << " pixel " << i;
    }
    EXPECT_GT(drawn, 1000) << what;
}

TEST(BumpTriangle, FlatBumpMapShowsThePlainEnvironmentTexel) {
    Maps maps;
    for (auto& h : maps.bump->heights) h = 77;
    const TexCoord texture{100, 150}, light{300, 200};
    const std::uint32_t l = maps.environment->texels[200 * 512 + 300];
    const std::uint32_t t = maps.texture->texels[150 * 512 + 100];
    TestViewport bump(false), bumpTextured(false);
    fillUniform(4, texture, light, maps, bump);
    fillUniform(8, texture, light, maps, bumpTextured);
    expectEveryPixel(bump, l, "model 4");
    expectEveryPixel(bumpTextured, byteProducts(l, t), "model 8");
}

// The light lookup moves by h = B[i - 1] - B[i + 1] columns and g = B[i - 512] - B[i + 512] rows;
// a moved coordinate outside 0..511 gives black with top byte 0, and the depth is still stored.
TEST(BumpTriangle, MovedLightCoordinateAndTheMapBorder) {
    const TexCoord texture{50, 60};
    const int i = 60 * 512 + 50;
    struct Case {
        TexCoord light;
        int left, right, up, down;  // heights at i - 1, i + 1, i - 512, i + 512
        int column, row;            // expected lookup, or -1 for black
    };
    const std::vector<Case> cases = {
        {{510, 300}, 12, 10, 5, 5, -1, -1},  // column 512
        {{509, 300}, 12, 10, 5, 5, 511, 300},
        {{0, 300}, 10, 11, 5, 5, -1, -1},    // rising to the right moves left, to -1
        {{1, 300}, 10, 11, 5, 5, 0, 300},
        {{200, 511}, 5, 5, 9, 8, -1, -1},    // row 512
        {{200, 0}, 5, 5, 8, 9, -1, -1},      // rising downward moves up, to -1
        {{200, 3}, 5, 5, 8, 11, 200, 0},
    };
    for (const Case& k : cases) {
        Maps maps;
        maps.bump->heights[i - 1] = static_cast<std::uint8_t>(k.left);
        maps.bump->heights[i + 1] = static_cast<std::uint8_t>(k.right);
        maps.bump->heights[i - 512] = static_cast<std::uint8_t>(k.up);
        maps.bump->heights[i + 512] = static_cast<std::uint8_t>(k.down);
        const std::uint32_t l = k.column < 0 ? 0 : maps.environment->texels[k.row * 512 + k.column];
        TestViewport bump(false), bumpTextured(false);
        fillUniform(4, texture, k.light, maps, bump);
        fillUniform(8, texture, k.light, maps, bumpTextured);
        const std::string what = "light " + std::to_string(k.light.u) + "," + std::to_string(k.light.v);
        expectEveryPixel(bump, l, what.c_str());
        expectEveryPixel(bumpTextured, byteProducts(l, maps.texture->texels[i]), what.c_str());
    }
}

TEST(BumpTriangle, GradientWrapsAroundTheWholeMap) {
    BumpMap bump{};
    bump.heights[kMapTexels - 1] = 40;  // i - 1 of texel 0
    bump.heights[1] = 15;
    bump.heights[kMapTexels - 512] = 3;  // i - 512 of texel 0
    bump.heights[512] = 7;
    const BumpSlope s = bumpGradient(bump, 0, 0);
    EXPECT_EQ(s.h, 25);
    EXPECT_EQ(s.g, -4);
}

// Modulation by a white light texel turns each byte t into (255 * t) >> 8: t - 1, and 0 stays 0.
// Model 7 sets the top byte to 0xFF; model 8 modulates it like the others.
TEST(BumpTriangle, ModulatedPixelsAndTheirTopBytes) {
    struct Case {
        int model;
        std::uint32_t texel, colour;
    };
    const std::vector<Case> cases = {
        {7, 0x80ff0100, 0xfffe0000}, {8, 0x80ff0100, 0x7ffe0000},
        {7, 0x00ffffff, 0xfffefefe}, {8, 0x00ffffff, 0x00fefefe},
        {8, 0xffffffff, 0xfefefefe},
    };
    for (const Case& k : cases) {
        Maps maps;
        maps.environment->texels[200 * 512 + 300] = 0xffffffff;
        // Texture column 512 of row 3 wraps to column 0 of row 4: no range test for these models.
        maps.texture->texels[4 * 512] = k.texel;
        for (auto& h : maps.bump->heights) h = 9;
        TestViewport vp(false);
        fillUniform(k.model, {512, 3}, {300, 200}, maps, vp);
        expectEveryPixel(vp, k.colour, ("model " + std::to_string(k.model)).c_str());
    }
    // Model 4 keeps the environment's top byte 0xFF.
    Maps maps;
    TestViewport vp(false);
    fillUniform(4, {20, 20}, {300, 200}, maps, vp);
    expectEveryPixel(vp, 0xff000000u | (200 * 512 + 300), "model 4");
}

// Along a vertical left edge whose light row runs 0 .. 200 over 200 rows, the row advances by
// 255/256 per pixel row: pixel row y reads light row (255 * y) >> 8.
TEST(BumpTriangle, CoordinatesAdvanceByTwoFiftyFivePerWholeDifference) {
    for (int model : {4, 7, 8}) {
        Maps maps;
        const Corner c[3] = {{0, 0, {0, 0}, {0, 0}}, {200, 0, {0, 0}, {0, 0}}, {0, 200, {0, 0}, {0, 200}}};
        for (auto& t : maps.texture->texels) t = 0xffffffff;
        TestViewport vp(false, 64, 210);
        fillModel(model, c, maps, vp);
        for (int y = 0; y < 200; ++y) {
            const std::uint32_t l = maps.environment->texels[((255 * y) >> 8) * 512];
            const std::uint32_t expected =
                model == 4 ? l : model == 7 ? byteProducts(l, 0xffffffff) | 0xff000000u : byteProducts(l, 0xffffffff);
            ASSERT_EQ(vp.pixel(0, y), expected) << "model " << model << " row " << y;
        }
    }
}

// An edge spanning 300 columns over 240 rows. Models 4 and 7 step x by 300 * 256 / 240 = 320 per
// row, exactly; model 8 by 300 / (240 / 255) = 318.75, rounded to 319, so its side falls short.
TEST(BumpTriangle, BumpTexturedSidesDriftTowardTheirStartCorner) {
    Maps maps;
    for (auto& t : maps.environment->texels) t = 0xffffffff;
    const TexCoord light{100, 100}, texture{10, 10};
    const Corner c[3] = {{10, 0, texture, light}, {10, 240, texture, light}, {310, 240, texture, light}};
    for (int model : {4, 7, 8}) {
        TestViewport vp(false, 320, 240);
        fillModel(model, c, maps, vp);
        const int step = model == 8 ? 319 : 320;
        for (int y = 0; y < 240; ++y) {
            const int end = (10 * 256 + step * y) >> 8;  // the right end's pixel is not drawn
            ASSERT_EQ(vp.drawn(10, y), end > 10) << "model " << model << " row " << y;
            ASSERT_TRUE(end <= 10 || vp.drawn(end - 1, y)) << "model " << model << " row " << y;
            ASSERT_FALSE(vp.drawn(end, y)) << "model " << model << " row " << y;
        }
        // The last row ends one pixel short under model 8: 307 instead of 308.
        EXPECT_EQ(vp.drawn(307, 239), model != 8) << "model " << model;
    }
}

}  // namespace
}  // namespace ostrevan
