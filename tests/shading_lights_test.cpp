/*
 * Checks the light code from the random generator up to the two 512 x 512 tables built from the
 * lights. Small cases with hand-computed results pin down rounding, wrapping and range limits.
 * Wider checks replay random draws from the same seed, or recompute colours with plain scalar
 * functions and demand exact equality. Seeding comes before drawing, and lights are normalised or
 * set to unit length before a shade map is built, because the shading factor is a product of the
 * light direction and a surface normal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>

#include "shading/light_maps.h"
#include "shading/lights.h"
#include "shading/random.h"

namespace ostrevan {
namespace {

// One first draw: the generator is seeded afresh for each case, so expected depends on this row
// alone and the order of the rows does not matter.
struct RandomCase {
    std::uint16_t seed;
    int min, max;
    int expected;
};

TEST(ShadingRandom, StepsSeedAndScalesByHighHalfOfProduct) {
    // seed 0 steps to ror3(0x9248) = 0x1249; seed 0x6DB7 steps to ror3(0xFFFF) = 0xFFFF.
    const RandomCase cases[] = {
        {0x0000, 0, 800, 57},        // 800 * 0x1249 >> 16
        {0x0000, -100, 100, -86},    // -100 + (200 * 0x1249 >> 16)
        {0x6db7, -100, 100, 99},     // the top of the range is max - 1
        {0x6db7, 0, 65535, -2},      // 65534 as 16 bits, sign-extended
        {0x6db7, 10, 5, 4},          // max - min wraps to 65531, the sum wraps to 16 bits
    };
    for (const RandomCase& c : cases) {
        RandomGenerator random;
        seedRandom(random, c.seed);
        EXPECT_EQ(randomInRange(random, c.min, c.max), c.expected)
            << "seed " << c.seed << " range " << c.min << ".." << c.max;
    }
}

// The stored seed is the stepped value itself, before any scaling to a range, so a second draw
// starts from 0x1249 and not from the returned 57.
TEST(ShadingRandom, SequenceContinuesFromTheStoredSeed) {
    RandomGenerator random;
    seedRandom(random, 0);
    EXPECT_EQ(randomInRange(random, 0, 800), 57);
    EXPECT_EQ(random.seed, 0x1249);
    // 0x1249 + 0x9248 = 0xA491, rotated right by 3 = 0x3492; 800 * 0x3492 >> 16 = 164.
    EXPECT_EQ(randomInRange(random, 0, 800), 164);
    EXPECT_EQ(random.seed, 0x3492);
}

struct ShadeCase {
    int light;  // index into the default lights
    float d;
    std::uint32_t expected;
};

// At d = 1 the weighted sum equals its own divisor and cancels, leaving the specular colour: white
// for light 2, 0x05ffff for light 1. At d = 0.5 light 2's green is (1 + 127.5 + 255/256) * 255 /
// 511 = 64.6, rounded to 65 = 0x41.
TEST(ShadeLight, DefaultLightsAtTheEndsAndMiddle) {
    const auto lights = defaultLights();
    const ShadeCase cases[] = {
        {1, 0.0f, 0x010001},  {1, 0.5f, 0x024102}, {1, 1.0f, 0xffffff},
        {0, 0.0f, 0x033b0c},  {0, 1.0f, 0x05ffff},
    };
    for (const ShadeCase& c : cases) {
        EXPECT_EQ(shadeLight(lights[c.light], c.d), c.expected)
            << "light " << c.light + 1 << " d " << c.d;
    }
}

TEST(ShadeLight, SelectorExponentRoundingAndZeroWeights) {
    Light light = defaultLights()[1];
    // 128.5 * 255 / 511 is 64.1, so green drops to 0x40 from the 0x41 that the eighth power gives
    // at the same d.
    light.selector = 255;  // d^64: at 0.5 the specular term vanishes, green 128.5 * 255 / 511
    EXPECT_EQ(shadeLight(light, 0.5f), 0x014001u);

    // At d = 0 the value is A S / (D + A + S): 1/2 and 9/6 are ties, rounded to even.
    Light ties{};
    // Colours list blue, green, red, fourth. Blue is 1/2 and goes to 0, green is 9/6 and goes to
    // 2, red is 5/6 and goes to 1, hence 0x010200. Rounding halves upwards would give blue 1.
    ties.ambient = {1, 3, 5, 0};
    ties.specular = {1, 3, 1, 0};
    EXPECT_EQ(shadeLight(ties, 0.0f), 0x010200u);

    // With all weights zero the divisor is zero too; the channel has to come out as 0 instead of
    // the result of 0 / 0.
    const Light dark{};
    EXPECT_EQ(shadeLight(dark, 0.5f), 0u);
}

TEST(Lights, NormalizeGivesUnitDirectionsAndAFiniteOneForZero) {
    auto lights = defaultLights();
    // A zero vector has no direction to scale. The checks below require it to become a unit vector
    // along -z, with x and y exactly 0, so that no NaN reaches the maps.
    lights[2].x = lights[2].y = lights[2].z = 0.0f;
    normalizeLights(lights);
    for (const Light& light : lights) {
        const float length = std::sqrt(light.x * light.x + light.y * light.y + light.z * light.z);
        EXPECT_NEAR(length, 1.0f, 1e-3f);
    }
    // Light 2's squared length before scaling is 1.5, so its x of -0.5 becomes about -0.408.
    EXPECT_NEAR(lights[1].x, -0.5f / std::sqrt(1.5f), 1e-3f);
    EXPECT_EQ(lights[2].x, 0.0f);
    EXPECT_EQ(lights[2].y, 0.0f);
    EXPECT_LT(lights[2].z, 0.0f);
}

TEST(Lights, RandomizeDrawsInOrderFromTheSeed) {
    std::array<Light, kLightCount> lights = defaultLights();
    // Marker values in the fields that randomizing must leave alone; they are compared again after
    // the draws.
    for (Light& light : lights) {
        light.selector = 77;
        light.diffuse.fourth = 11;
        light.ambient.fourth = 12;
    }
    RandomGenerator random;
    randomizeLights(lights, random, 0x1234);

    // A second generator with the same seed replays the draws. One statement per draw fixes the
    // order, and a swapped or additional draw would shift the values that follow.
    RandomGenerator draws;
    seedRandom(draws, 0x1234);
    auto next = [&](int min, int max) { return randomInRange(draws, min, max); };
    for (const Light& light : lights) {
        EXPECT_EQ(light.x, static_cast<float>((next(0, 800) - 400) / 400.0));
        EXPECT_EQ(light.y, static_cast<float>((next(0, 800) - 400) / 400.0));
        EXPECT_EQ(light.z, static_cast<float>(-next(0, 1000) / 500.0));
        EXPECT_EQ(light.specular.blue, next(220, 255));
        EXPECT_EQ(light.specular.green, next(220, 255));
        EXPECT_EQ(light.specular.red, next(220, 255));
        EXPECT_EQ(light.specular.fourth, next(220, 255));
        // The upper limit is the specular channel drawn just before, so specular has to be drawn
        // ahead of diffuse, and diffuse ahead of ambient.
        EXPECT_EQ(light.diffuse.blue, next(100, light.specular.blue));
        EXPECT_EQ(light.diffuse.green, next(100, light.specular.green));
        EXPECT_EQ(light.diffuse.red, next(100, light.specular.red));
        EXPECT_EQ(light.ambient.blue, next(1, light.diffuse.blue));
        EXPECT_EQ(light.ambient.green, next(1, light.diffuse.green));
        EXPECT_EQ(light.ambient.red, next(1, light.diffuse.red));
        EXPECT_EQ(light.selector, 77);
        EXPECT_EQ(light.diffuse.fourth, 11);
        EXPECT_EQ(light.ambient.fourth, 12);
    }
    // Equal final seeds show that no further draw follows the last ambient channel.
    EXPECT_EQ(random.seed, draws.seed);
}

TEST(Lights, RandomLightsKeepAmbientBelowDiffuseBelowSpecular) {
    // Steps of 257 visit 256 seeds from 0 to 65535, including both ends.
    for (int seed = 0; seed < 65536; seed += 257) {
        std::array<Light, kLightCount> lights = defaultLights();
        RandomGenerator random;
        randomizeLights(lights, random, static_cast<std::uint16_t>(seed));
        for (const Light& l : lights) {
            ASSERT_GE(l.x, -1.0f);
            // The upper bound of a draw is exclusive: x reaches at most (799 - 400) / 400 =
            // 0.9975, and z goes down to -999 / 500 = -1.998.
            ASSERT_LE(l.x, 0.9975f);
            ASSERT_GE(l.z, -1.998f);
            ASSERT_LE(l.z, 0.0f);
            const int a[3] = {l.ambient.blue, l.ambient.green, l.ambient.red};
            const int d[3] = {l.diffuse.blue, l.diffuse.green, l.diffuse.red};
            const int s[3] = {l.specular.blue, l.specular.green, l.specular.red};
            for (int k = 0; k < 3; ++k) {
                ASSERT_GE(a[k], 1) << "seed " << seed;
                // Strict, again because a draw stops one below its maximum. Specular is at least
                // 220 and diffuse at least 100, so neither dependent range is ever empty.
                ASSERT_LT(a[k], d[k]) << "seed " << seed;
                ASSERT_GE(d[k], 100) << "seed " << seed;
                ASSERT_LT(d[k], s[k]) << "seed " << seed;
                ASSERT_GE(s[k], 220) << "seed " << seed;
                ASSERT_LE(s[k], 254) << "seed " << seed;
            }
        }
    }
}

constexpr int texel(int row, int column) { return row * kMapSize + column; }

// Three lights, of which only the first faces the viewer along -z.
std::array<Light, kLightCount> frontLightOnly() {
    std::array<Light, kLightCount> lights = defaultLights();
    lights[0].x = 0.0f;
    lights[0].y = 0.0f;
    lights[0].z = -1.0f;
    for (int l = 1; l < kLightCount; ++l) {
        lights[l].x = 0.0f;
        lights[l].y = 0.0f;
        lights[l].z = 1.0f;  // d = n.z <= 0 everywhere: never lit
    }
    return lights;
}

TEST(ShadeMap, LitOnlyWhereTheFactorLiesStrictlyBetweenZeroAndOne) {
    auto map = std::make_unique<ShadeMap>();
    auto lights = frontLightOnly();
    buildShadeMap(lights, *map);
    EXPECT_EQ(map->texels[texel(256, 256)], 0u);  // n = (0, 0, -1): d = 1
    EXPECT_EQ(map->texels[texel(0, 256)], 0u);    // n = (0, -1, 0): d = 0
    // n = (+-0.5, 0, -sqrt(0.75)): d^8 = 0.75^4; light 1 gives (111, 145, 4).
    EXPECT_EQ(map->texels[texel(256, 384)], 0x0004916fu);
    EXPECT_EQ(map->texels[texel(256, 128)], 0x0004916fu);

    // A second light along the same direction with light 2's weights (82, 151, 82): the texel
    // takes the larger value per channel.
    const auto defaults = defaultLights();
    // Only the direction is replaced, so light 2 keeps its own colours while sharing the first
    // light's d. Blue 111 comes from light 1, green 151 and red 82 from light 2, a mix that
    // neither light gives alone.
    lights[1] = defaults[1];
    lights[1].x = 0.0f;
    lights[1].y = 0.0f;
    lights[1].z = -1.0f;
    buildShadeMap(lights, *map);
    EXPECT_EQ(map->texels[texel(256, 384)], 0x0052976fu);

    // The map still holds colours from the previous build, so this also shows that unlit texels
    // are overwritten with 0 and not skipped.
    for (Light& light : lights) light.z = 1.0f;
    buildShadeMap(lights, *map);
    for (int i = 0; i < kMapTexels; ++i) ASSERT_EQ(map->texels[i], 0u) << i;
}

TEST(LightMaps, TopBytesWithTheNormalisedDefaultLights) {
    auto lights = defaultLights();
    normalizeLights(lights);
    auto shade = std::make_unique<ShadeMap>();
    auto environment = std::make_unique<EnvironmentMap>();
    buildShadeMap(lights, *shade);
    buildEnvironmentMap(lights, *environment);
    for (int i = 0; i < kMapTexels; ++i) {
        ASSERT_EQ(shade->texels[i] >> 24, 0u) << i;
        ASSERT_EQ(environment->texels[i] >> 24, 0xffu) << i;
    }
    // Guards against an empty map, which would pass the top byte check above.
    EXPECT_NE(shade->texels[texel(300, 300)], 0u);
}

TEST(EnvironmentMap, SpotPeakFalloffAndCutOff) {
    // Three copies of light 2 whose spot is centred on column 384, row 256.
    std::array<Light, kLightCount> lights;
    // Overlapping spots combine by the larger value per channel, so three equal lights give the
    // same colour as one and the expected values stay simple.
    lights.fill(defaultLights()[1]);
    for (Light& light : lights) {
        light.x = 0.5f;
        light.y = 0.0f;
        light.z = -0.8660254f;
    }
    auto map = std::make_unique<EnvironmentMap>();
    buildEnvironmentMap(lights, *map);
    struct Case {
        int row, column;
        std::uint32_t expected;
    };
    // The spot centre is 256 + 256 * 0.5 = 384. At radius 12, t = 244 * 1.05 / 256 = 1.0008 before
    // clamping; at radius 13 it is 0.9967. Texel (0, 511) lies at px 127, py -256, about 286 away,
    // so t is negative and clamps to 0.
    const Case cases[] = {
        {256, 384, 0xffffffff},  // centre: the peak colour
        {256, 396, 0xffffffff},  // radius 12: t still clamped to 1
        {256, 397, 0xfff8fbf8},  // radius 13: t = 243 * 1.05 / 256
        {256, 128, 0xff010001},  // px = -256, on the square: t = 0, the ambient level
        {256, 127, 0xff000000},  // px = -257: outside every spot
        {0, 511, 0xff010001},    // inside the square, outside the circle: ambient
    };
    for (const Case& c : cases) {
        EXPECT_EQ(map->texels[texel(c.row, c.column)], c.expected)
            << "row " << c.row << " column " << c.column;
    }
}

// The shading formula read literally, one channel at a time in scalar double.
std::uint32_t referenceShade(const Light& light, float d) {
    double s = d;
    // Three squarings give d^8, six give d^64.
    for (int i = 0; i < (light.selector == 255 ? 6 : 3); ++i) s *= s;
    const int a[3] = {light.ambient.blue, light.ambient.green, light.ambient.red};
    const int w[3] = {light.diffuse.blue, light.diffuse.green, light.diffuse.red};
    const int p[3] = {light.specular.blue, light.specular.green, light.specular.red};
    std::uint32_t colour = 0;
    for (int k = 0; k < 3; ++k) {
        if (w[k] + a[k] + p[k] == 0) continue;
        const double value = (a[k] + w[k] * double{d} + p[k] * s) * p[k] / (w[k] + a[k] + p[k]);
        // lrint rounds ties to even in the default rounding mode, as the tie case above expects.
        // Channel 0 is blue and lands in the low byte.
        colour |= (static_cast<std::uint32_t>(std::lrint(value)) & 0xffu) << (8 * k);
    }
    return colour;
}

std::uint32_t byteMax(std::uint32_t a, std::uint32_t b) {
    std::uint32_t result = 0;
    // Each byte is compared on its own. For 0x04916f and 0x529752 the result is 0x52976f, whereas
    // a plain integer maximum would return the second value whole.
    for (int shift = 0; shift < 32; shift += 8) {
        result |= std::max((a >> shift) & 0xffu, (b >> shift) & 0xffu) << shift;
    }
    return result;
}

// The environment table evaluated texel by texel, straight from its definition.
void referenceEnvironment(std::span<const Light, kLightCount> lights, EnvironmentMap& map) {
    for (int r = 0; r < kMapSize; ++r) {
        for (int c = 0; c < kMapSize; ++c) {
            std::uint32_t colour = 0;
            for (const Light& light : lights) {
                const long px = std::lrint(static_cast<float>(c - 256) - 256.0f * light.x);
                const long py = std::lrint(static_cast<float>(r - 256) - 256.0f * light.y);
                // Skipping differs from t = 0: a texel on the edge of the square still gets the
                // ambient level, one step further out the light adds nothing.
                if (px < -256 || px > 256 || py < -256 || py > 256) continue;
                float t = (256.0f - std::sqrt(static_cast<float>(px * px + py * py))) * 1.05f / 256.0f;
                // Near the centre t would reach 1.05 and push a channel past its specular weight;
                // for 255 the byte mask would then wrap it to a dark value.
                if (t >= 1.0f) t = 1.0f;
                if (t <= 0.0f) t = 0.0f;
                colour = byteMax(colour, referenceShade(light, t));
            }
            map.texels[r * kMapSize + c] = colour | 0xff000000u;
        }
    }
}

TEST(LightMaps, MatchTheLiteralFormulasForRandomLights) {
    auto map = std::make_unique<EnvironmentMap>();
    auto expected = std::make_unique<EnvironmentMap>();
    for (std::uint16_t seed : {0x0001, 0x7777, 0xbeef}) {
        std::array<Light, kLightCount> lights = defaultLights();
        RandomGenerator random;
        randomizeLights(lights, random, seed);
        // Set after randomizing, which leaves selectors unchanged, so that the d^64 branch is
        // compared as well as d^8.
        lights[1].selector = 255;
        normalizeLights(lights);
        for (const Light& light : lights) {
            for (int i = 0; i <= 1000; ++i) {
                // Includes both ends, 0 and 1, and compares the colour function by itself first,
                // so a mismatch there shows up before the whole table is built.
                const float d = static_cast<float>(i) / 1000.0f;
                ASSERT_EQ(shadeLight(light, d), referenceShade(light, d)) << "d " << d;
            }
        }
        buildEnvironmentMap(lights, *map);
        referenceEnvironment(lights, *expected);
        for (int i = 0; i < kMapTexels; ++i) {
            ASSERT_EQ(map->texels[i], expected->texels[i]) << "seed " << seed << " texel " << i;
        }
    }
}

}  // namespace
}  // namespace ostrevan
