// The textured and Gouraud textured triangles.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "raster/gouraud_textured.h"
#include "raster/textured.h"
#include "raster_fixture.h"

namespace ostrevan {
namespace {

using testing::TestViewport;

// Every texel different, with a top byte that varies too, so a wrong or shifted look-up shows.
std::unique_ptr<TextureMap> codedTexture() {
    auto map = std::make_unique<TextureMap>();
    for (int i = 0; i < kMapTexels; ++i) map->texels[i] = static_cast<std::uint32_t>(i) | ((i & 0xff) << 24);
    return map;
}

struct Corner {
    int x, y, u, v;
};

void fillTextured(const Corner c[3], const std::uint32_t* map, TestViewport& vp, std::int16_t depth16 = 20) {
    TexturedVertex v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = {{static_cast<std::int16_t>(c[i].x), static_cast<std::int16_t>(c[i].y)},
                {static_cast<std::int16_t>(c[i].u), static_cast<std::int16_t>(c[i].v)},
                depth16};
    fillTexturedTriangle(v, map, 0, vp.height, vp.target);
}

void fillGouraudTextured(const Corner c[3], ShadeVertex shade, const TextureMap& map, TestViewport& vp) {
    GouraudTexturedVertex v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = {{static_cast<std::int16_t>(c[i].x), static_cast<std::int16_t>(c[i].y)},
                shade,
                {static_cast<std::int16_t>(c[i].u), static_cast<std::int16_t>(c[i].v)}};
    fillGouraudTexturedTriangle(v, map, 0, vp.height, vp.target);
}

long drawnCount(const TestViewport& vp) {
    long n = 0;
    for (std::uint32_t p : vp.frame) n += p != testing::kBackground;
    return n;
}

TEST(TexturedTriangle, CopiesTexelsOneToOneAndRedrawChangesNothing) {
    const auto map = codedTexture();
    TestViewport vp(false, 128, 112);
    const Corner c[3] = {{0, 0, 0, 0}, {100, 0, 100, 0}, {0, 100, 0, 100}};
    fillTextured(c, map->texels, vp);
    for (int y = 0; y < vp.height; ++y)
        for (int x = 0; x < vp.width; ++x) {
            // Row y covers columns 0 .. 99 - y; row 100 is never drawn.
            if (y < 100 && x < 100 - y) {
                ASSERT_EQ(vp.pixel(x, y), map->texels[y * 512 + x]) << x << "," << y;
                ASSERT_EQ(vp.depth(x, y), 20 * 256) << x << "," << y;
            } else {
                ASSERT_FALSE(vp.drawn(x, y)) << x << "," << y;
            }
        }
    // Equal depths fail the strict test: a second pass with another map writes nothing.
    const std::vector<std::uint32_t> before = vp.frame;
    const auto other = std::make_unique<TextureMap>();
    fillTextured(c, other->texels, vp);
    EXPECT_EQ(vp.frame, before);
}

TEST(TexturedTriangle, EqualCoordinatesGiveOneTexel) {
    const auto map = codedTexture();
    TestViewport vp(false);
    const Corner c[3] = {{3, 2, 300, 411}, {60, 9, 300, 411}, {20, 45, 300, 411}};
    fillTextured(c, map->texels, vp);
    ASSERT_GT(drawnCount(vp), 900);
    for (size_t i = 0; i < vp.frame.size(); ++i)
        if (vp.frame[i] != testing::kBackground) {
            ASSERT_EQ(vp.frame[i], map->texels[411 * 512 + 300]) << i;
        }
}

// A corner coordinate outside 0..511 rejects the whole textured triangle; the Gouraud textured
// triangle has no such check and draws through the wrapped address.
TEST(TexturedTriangle, CoordinateCheckRejectsOnlyTheTexturedTriangle) {
    const auto map = codedTexture();
    struct Case {
        int u, v;
        bool textured;
    };
    const std::vector<Case> cases = {{512, 40, false}, {40, 512, false}, {-1, 40, false}, {40, -1, false},
                                     {511, 511, true}, {0, 0, true}};
    for (const Case& k : cases) {
        // The odd coordinate sits on the last corner, which the row sort leaves in place.
        const Corner c[3] = {{3, 2, 10, 10}, {60, 9, 200, 30}, {20, 45, k.u, k.v}};
        TestViewport textured(false), gouraudTextured(false);
        fillTextured(c, map->texels, textured);
        fillGouraudTextured(c, {255, 255, 255, 10}, *map, gouraudTextured);
        EXPECT_EQ(drawnCount(textured) > 0, k.textured) << k.u << "," << k.v;
        EXPECT_GT(drawnCount(gouraudTextured), 900) << k.u << "," << k.v;
    }
}

TEST(TexturedTriangle, SpanClipsToTheViewportAdvancingTheCoordinates) {
    const auto map = codedTexture();
    TestViewport vp(false);
    // 80 pixels from x = -5 with u running 0 .. 80 texels: one texel per pixel.
    texturedSpan(7, {75, 80 * 256, 9 * 256, 80 * 256}, {-5, 0, 9 * 256, 0}, map->texels, 0, vp.height, vp.target);
    EXPECT_EQ(vp.pixel(0, 7), map->texels[9 * 512 + 5]);
    EXPECT_EQ(vp.depth(0, 7), 5 * 256);
    EXPECT_EQ(vp.pixel(63, 7), map->texels[9 * 512 + 68]);
    EXPECT_FALSE(vp.drawn(0, 6));
    EXPECT_FALSE(vp.drawn(0, 8));
    // Rows outside top <= y < bottom draw nothing.
    texturedSpan(30, {0, 0, 0, 0}, {40, 0, 0, 0}, map->texels, 0, 30, vp.target);
    EXPECT_FALSE(vp.drawn(0, 30));
}

TEST(GouraudTexturedTriangle, ChannelProductsOfTexelAndShade) {
    struct Case {
        std::uint32_t texel;
        ShadeVertex shade;
        std::uint32_t colour;  // bits 0-23
    };
    const std::vector<Case> cases = {
        {0x00ffffff, {255, 255, 255, 0}, 0x00fefefe},  // white under 255 gives 254, never 255
        {0x00ffffff, {0, 0, 0, 0}, 0x00000000},
        // blue 50 * 128 >> 8 = 25, green 100 * 64 >> 8 = 25, red 200 * 255 >> 8 = 199
        {0x00c86432, {128, 64, 255, 0}, 0x00c71919},
    };
    for (const Case& k : cases) {
        auto map = std::make_unique<TextureMap>();
        map->texels[33 * 512 + 44] = k.texel;
        TestViewport vp(false);
        const Corner c[3] = {{3, 2, 44, 33}, {60, 9, 44, 33}, {20, 45, 44, 33}};
        fillGouraudTextured(c, k.shade, *map, vp);
        ASSERT_GT(drawnCount(vp), 900);
        for (size_t i = 0; i < vp.frame.size(); ++i)
            if (vp.frame[i] != testing::kBackground) {
                ASSERT_EQ(vp.frame[i] & 0x00ffffffu, k.colour) << std::hex << k.texel << " pixel " << std::dec << i;
            }
    }
}

TEST(GouraudTexturedTriangle, ColumnFiveTwelveReadsTheNextRow) {
    auto map = std::make_unique<TextureMap>();
    map->texels[8 * 512 + 0] = 0x00ffffff;  // column 0 of row 8
    map->texels[7 * 512 + 511] = 0x00808080;
    TestViewport vp(false);
    const Corner c[3] = {{3, 2, 512, 7}, {60, 9, 512, 7}, {20, 45, 512, 7}};
    fillGouraudTextured(c, {255, 255, 255, 0}, *map, vp);
    EXPECT_EQ(vp.pixel(20, 20) & 0x00ffffffu, 0x00fefefeu);
}

}  // namespace
}  // namespace ostrevan
