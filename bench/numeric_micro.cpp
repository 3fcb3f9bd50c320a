// Micro-benchmarks of the frame driver's numeric routines on an 880 x 924 viewport.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/pages.h"
#include "render/numeric.h"
#include "scene/matrices.h"

namespace {

using namespace ostrevan;

constexpr int kWidth = 880, kHeight = 924;

void BM_fillWords(benchmark::State& state) {
    // PageArray is given its size in bytes, 880 x 924 x 4 = 3252480, while fillWords takes the
    // count of words, 813120.
    const std::size_t bytes = std::size_t{kWidth} * kHeight * 4;
    const PageArray<std::uint32_t> words(bytes);
    for (auto _ : state) {
        fillWords(words, kWidth * kHeight, 0x13880000u);
        benchmark::DoNotOptimize(words[0]);
    }
}
BENCHMARK(BM_fillWords);

void BM_fadeFrame(benchmark::State& state) {
    std::vector<std::uint32_t> frame(std::size_t{kWidth} * kHeight, 0x00808080u);
    for (auto _ : state) {
        // The frame is not refilled between passes, so only the first one starts from 0x00808080
        // and the later ones go on from the faded result.
        fadeFrame(frame.data(), kWidth, kHeight, 1);
        benchmark::DoNotOptimize(frame[kWidth * 2]);
    }
}
BENCHMARK(BM_fadeFrame);

void BM_transformPoints(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    // The source has one point more than count, the destination exactly count. A read may thus
    // reach one element past the last point, but a write may not.
    std::vector<Vec3> source(count + 1, Vec3{0.5f, -0.25f, 0.125f}), destination(count);
    const SinCos a = angleSinCos(10), b = angleSinCos(20), c = angleSinCos(30);
    const Matrix3 m = buildRotation(a.sin, a.cos, b.sin, b.cos, c.sin, c.cos);
    for (auto _ : state) {
        transformPoints(source.data(), destination.data(), count, m);
        benchmark::DoNotOptimize(destination[0]);
    }
    // Counting points makes the library report a rate, so that the two sizes can be compared.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_transformPoints)->Arg(2081)->Arg(32768);

}  // namespace
