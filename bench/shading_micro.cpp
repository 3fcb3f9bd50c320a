/*
 * Times the building of the tables used in shading: the shade map and the environment map from a
 * set of lights, and the bump map from a texture or random source. Each benchmark prepares its
 * inputs and allocates its tables once, then rebuilds the tables in place on every pass. Lights
 * must be normalised before they reach a map builder, so the fixed cases do it ahead of the loop
 * and the random light case does it inside, after each new draw.
 */
#include <benchmark/benchmark.h>

#include <memory>

#include "shading/bump_map.h"
#include "shading/light_maps.h"
#include "shading/lights.h"
#include "shading/textures.h"

namespace ostrevan {
namespace {

std::array<Light, kLightCount> normalisedDefaults() {
    auto lights = defaultLights();
    normalizeLights(lights);
    return lights;
}

void buildShadeMapDefaults(benchmark::State& state) {
    const auto lights = normalisedDefaults();
    auto map = std::make_unique<ShadeMap>();
    for (auto _ : state) {
        buildShadeMap(lights, *map);
        benchmark::DoNotOptimize(map->texels[0]);
    }
}
BENCHMARK(buildShadeMapDefaults)->Unit(benchmark::kMillisecond);

void buildEnvironmentMapDefaults(benchmark::State& state) {
    const auto lights = normalisedDefaults();
    auto map = std::make_unique<EnvironmentMap>();
    for (auto _ : state) {
        buildEnvironmentMap(lights, *map);
        benchmark::DoNotOptimize(map->texels[0]);
    }
}
BENCHMARK(buildEnvironmentMapDefaults)->Unit(benchmark::kMillisecond);

// The whole "ran. light" command: new lights and both tables.
void randomLightCommand(benchmark::State& state) {
    // The defaults are only a starting value; randomizeLights is called on them before any map is
    // built.
    std::array<Light, kLightCount> lights = defaultLights();
    RandomGenerator random;
    auto shade = std::make_unique<ShadeMap>();
    auto environment = std::make_unique<EnvironmentMap>();
    std::uint16_t seed = 1;
    for (auto _ : state) {
        randomizeLights(lights, random, seed);
        // Steps the seed so that each pass asks for other lights, in the same order on every run:
        // 1, 39022, 61087 and so on. The product stays below 2^31 even for 65535, and the cast
        // keeps the low 16 bits.
        seed = static_cast<std::uint16_t>(seed * 25173 + 13849);
        normalizeLights(lights);
        buildShadeMap(lights, *shade);
        buildEnvironmentMap(lights, *environment);
        benchmark::DoNotOptimize(environment->texels[0]);
    }
}
BENCHMARK(randomLightCommand)->Unit(benchmark::kMillisecond);

void buildBumpMapFrom(benchmark::State& state) {
    // The benchmark argument, 0 or 1, is cast straight to the source. The generator is not reset
    // between passes, so its state carries on from one build to the next.
    const BumpSource source = static_cast<BumpSource>(state.range(0));
    auto texture = std::make_unique<TextureMap>();
    fillStripeTexture(*texture);
    auto bumps = std::make_unique<BumpMap>();
    RandomGenerator random;
    for (auto _ : state) {
        buildBumpMap(source, *texture, random, *bumps);
        benchmark::DoNotOptimize(bumps->heights[0]);
    }
}
BENCHMARK(buildBumpMapFrom)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrevan
