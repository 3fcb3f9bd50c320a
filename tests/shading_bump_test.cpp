#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "shading/bump_map.h"
#include "shading/random.h"
#include "shading/textures.h"

namespace ostrevan {
namespace {

// Four smoothing passes written from the row and column rules: the left neighbour of column 0
// is column 511 of the row above, the right neighbour of column 511 is column 0 of the row
// below, rows wrap 0 <-> 511, and index 0's left neighbour is the last texel.
void referenceSmooth(BumpMap& bumps) {
    auto at = [&](int row, int column) -> std::uint8_t& {
        return bumps.heights[((row + kMapSize) % kMapSize) * kMapSize + column];
    };
    for (int pass = 0; pass < 4; ++pass) {
        for (int r = 0; r < kMapSize; ++r) {
            for (int c = 0; c < kMapSize; ++c) {
                const int left = c > 0 ? at(r, c - 1) : at(r - 1, kMapSize - 1);
                const int right = c < kMapSize - 1 ? at(r, c + 1) : at(r + 1, 0);
                at(r, c) = static_cast<std::uint8_t>((left + right + at(r - 1, c) + at(r + 1, c)) / 4);
            }
        }
    }
}

TEST(BumpSmoothing, LopsidedSpreadOfASingleSpike) {
    auto bumps = std::make_unique<BumpMap>();
    bumps->heights[1000] = 255;
    smoothBumpMap(*bumps);
    EXPECT_EQ(bumps->heights[1000], 7);
    EXPECT_EQ(bumps->heights[999], 9);
    EXPECT_EQ(bumps->heights[488], 9);
    EXPECT_EQ(bumps->heights[998], 8);
    EXPECT_EQ(bumps->heights[1001], 4);
    EXPECT_EQ(bumps->heights[1512], 4);
    EXPECT_EQ(bumps->heights[1002], 2);
}

TEST(BumpSmoothing, MatchesTheRowAndColumnRulesIncludingTheWrap) {
    auto bumps = std::make_unique<BumpMap>();
    auto expected = std::make_unique<BumpMap>();
    RandomGenerator random;
    seedRandom(random, 0x5a5a);
    for (std::uint8_t& h : bumps->heights) h = static_cast<std::uint8_t>(randomInRange(random, 0, 255));
    // Tall spikes on the corners and edges, where the wrap decides the neighbours.
    for (int i : {0, 511, 512, 1023, kMapTexels - 512, kMapTexels - 1}) bumps->heights[i] = 255;
    std::memcpy(expected.get(), bumps.get(), sizeof(BumpMap));
    smoothBumpMap(*bumps);
    referenceSmooth(*expected);
    for (int i = 0; i < kMapTexels; ++i) ASSERT_EQ(bumps->heights[i], expected->heights[i]) << i;
}

TEST(BumpMap, FlatTexturesGiveFlatMaps) {
    auto texture = std::make_unique<TextureMap>();
    auto bumps = std::make_unique<BumpMap>();
    RandomGenerator random;
    fillWhiteTexture(*texture);
    buildBumpMap(BumpSource::Texture, *texture, random, *bumps);
    for (int i = 0; i < kMapTexels; ++i) ASSERT_EQ(bumps->heights[i], 255) << i;
    // (10 + 20 + 31) / 3 truncates to 20; the top byte is not part of the grey.
    for (std::uint32_t& t : texture->texels) t = 0xab1f140au;
    buildBumpMap(BumpSource::Texture, *texture, random, *bumps);
    for (int i = 0; i < kMapTexels; ++i) ASSERT_EQ(bumps->heights[i], 20) << i;
    EXPECT_EQ(random.seed, 0);  // texture bumps draw nothing
}

TEST(BumpMap, TextureGreyThenSmoothed) {
    auto texture = std::make_unique<TextureMap>();
    auto bumps = std::make_unique<BumpMap>();
    auto expected = std::make_unique<BumpMap>();
    RandomGenerator random;
    fillStripeTexture(*texture);
    std::memset(bumps->heights, 0x55, sizeof bumps->heights);  // every height is rewritten
    buildBumpMap(BumpSource::Texture, *texture, random, *bumps);
    for (int i = 0; i < kMapTexels; ++i) expected->heights[i] = (i & 16) ? 85 : 255;
    referenceSmooth(*expected);
    EXPECT_EQ(std::memcmp(bumps->heights, expected->heights, sizeof bumps->heights), 0);
    EXPECT_LT(bumps->heights[kMapTexels - 1], 255);
}

TEST(BumpMap, RandomHeightsContinueTheSequence) {
    auto texture = std::make_unique<TextureMap>();
    auto bumps = std::make_unique<BumpMap>();
    auto expected = std::make_unique<BumpMap>();
    RandomGenerator random;
    seedRandom(random, 0x0bad);
    randomInRange(random, 0, 10);  // an earlier use: the bump map must not reseed
    RandomGenerator draws = random;
    buildBumpMap(BumpSource::Random, *texture, random, *bumps);
    for (std::uint8_t& h : expected->heights) {
        const int value = randomInRange(draws, 0, 255);
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 254);
        h = static_cast<std::uint8_t>(value);
    }
    referenceSmooth(*expected);
    EXPECT_EQ(std::memcmp(bumps->heights, expected->heights, sizeof bumps->heights), 0);
    EXPECT_EQ(random.seed, draws.seed);
}

}  // namespace
}  // namespace ostrevan
