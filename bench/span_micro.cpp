// The span routines alone, by span width and lanes: every row of an 880 x 924 viewport gets spans
// of the given width side by side, nearer on each pass so that every pixel passes the depth test.
// Arguments: the width in pixels, then the lanes (0 scalar, 1 sse, 2 avx2, 3 avx512).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "raster/bump.h"
#include "raster/gouraud.h"
#include "raster/gouraud_textured.h"
#include "raster/phong.h"
#include "raster/textured.h"
#include "shading/resources.h"

namespace ostrevan {
namespace {

constexpr int kWidth = 880, kHeight = 924;

// The members are built in declaration order, so the two buffers must stay above target, whose
// initializer takes their addresses.
struct SpanViewport {
    std::vector<std::uint32_t> frame = std::vector<std::uint32_t>(kWidth * kHeight);
    // Far enough that the first pass wins: the integer spans start at 1000000, well below
    // 327680000.
    std::vector<std::int32_t> depth = std::vector<std::int32_t>(kWidth * kHeight, 327680000);
    std::unique_ptr<ShadingResources> shading = std::make_unique<ShadingResources>();
    FrameTarget target;
    bool ready;

    // The integer and the float depth pointer name the same memory, so a viewport serves one kind
    // of depth at a time, chosen by floatDepth.
    explicit SpanViewport(benchmark::State& state, bool floatDepth)
        : target{frame.data(), depth.data(), reinterpret_cast<float*>(depth.data()), kWidth, kHeight,
                 static_cast<SpanLanes>(state.range(1))} {
        // SkipWithError marks the run but does not leave the caller, so each benchmark must look
        // at ready and return before it draws with lanes the processor lacks.
        ready = spanLanesAvailable(target.lanes);
        if (!ready) state.SkipWithError("lanes not available on this processor");
        // Phong spans test float depths: 6000.1 replaces the integer clear value and lies behind
        // their starting depth of 5000.
        if (floatDepth)
            for (int i = 0; i < kWidth * kHeight; ++i) target.depthFloat[i] = 6000.10009765625f;
        for (int i = 0; i < kMapTexels; ++i) {
            // The unsigned product wraps, which scatters neighbouring indices over all 32 bits.
            const std::uint32_t hash = static_cast<std::uint32_t>(i) * 2654435761u;
            shading->textureMap.texels[i] = hash;
            shading->environmentMap.texels[i] = hash ^ 0x5a5a5a5au;
            shading->bumpMap.heights[i] = static_cast<std::uint8_t>(hash >> 27);  // gentle slopes, as smoothed bumps have
        }
    }
    // Calls span(y, x, x + width, pass) for every span of every row.
    template <class Span>
    void run(benchmark::State& state, Span&& span) {
        // Only whole spans are drawn. Width 3 gives 293 spans a row and leaves the last of the 880
        // columns alone, while 8, 16, 40 and 220 divide the row exactly.
        const int width = static_cast<int>(state.range(0));
        int pass = 0;
        for (auto _ : state) {
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x + width <= kWidth; x += width) span(y, x, x + width, pass);
            ++pass;
            benchmark::ClobberMemory();
        }
        // Counts the pixels really spanned, so that widths compare fairly: for width 3 a row
        // counts 293 x 3 = 879, not 880. The iteration count comes first and keeps the product in
        // 64 bits.
        state.SetItemsProcessed(state.iterations() * kHeight * (kWidth / width) * width);
    }
};

void gouraudSpans(benchmark::State& state) {
    SpanViewport vp(state, false);
    if (!vp.ready) return;
    vp.run(state, [&](int y, int left, int right, int pass) {
        // Both ends move by the same 256 a pass, so each pixel drops by that much whatever the
        // slope along the span: the left end goes from 1000000 to 999744.
        const std::int32_t z = 1000000 - 256 * pass;
        gouraudSpan(y, {left, z, 10, 200, 30}, {right, z + 5000, 250, 20, 130}, 0, kHeight, vp.target);
    });
}

void gouraudTexturedSpans(benchmark::State& state) {
    SpanViewport vp(state, false);
    if (!vp.ready) return;
    vp.run(state, [&](int y, int left, int right, int pass) {
        const std::int32_t z = 1000000 - 256 * pass;
        gouraudTexturedSpan(y, {left, z, 2560, 51200, 7680, 2560, 5120}, {right, z + 5000, 64000, 5120, 30000, 40000, 9000},
                            vp.shading->textureMap, 0, kHeight, vp.target);
    });
}

void texturedSpans(benchmark::State& state) {
    SpanViewport vp(state, false);
    if (!vp.ready) return;
    vp.run(state, [&](int y, int left, int right, int pass) {
        const std::int32_t z = 1000000 - 256 * pass;
        // The depth is the last value of these span ends, not the second as in the other
        // benchmarks.
        texturedSpan(y, {left, 2560, 51200, z}, {right, 64000, 5120, z + 5000}, vp.shading->textureMap.texels, 0,
                     kHeight, vp.target);
    });
}

// Model 4, 7 or 8 by the third argument.
void bumpFamilySpans(benchmark::State& state) {
    SpanViewport vp(state, false);
    if (!vp.ready) return;
    const ShadingResources& s = *vp.shading;
    const Band band{0, kHeight, 0, kWidth};
    const int model = static_cast<int>(state.range(2));
    vp.run(state, [&](int y, int left, int right, int pass) {
        const std::int32_t z = 1000000 - 256 * pass;
        // Model 8 needs two more values at each end than models 4 and 7, hence its own call. The
        // return below leaves only the lambda, and run goes on with the next span.
        if (model == 8) {
            bumpTexturedSpan(y, {left, z, 2560, 51200, 7680, 2560, 5120, 2560}, {right, z + 5000, 64000, 5120, 30000, 40000, 9000, 6000},
                             band, vp.target, s.environmentMap, s.bumpMap, s.textureMap);
            return;
        }
        // Models 4 and 7 share these ends and differ in the second map they read: bump heights for
        // 4, texture texels for 7.
        const BumpSpanEnd a{left, z, 2560, 51200, 7680, 2560}, b{right, z + 5000, 64000, 5120, 30000, 40000};
        if (model == 4)
            bumpSpan(y, a, b, band, vp.target, s.environmentMap, s.bumpMap);
        else
            doubleTexturedSpan(y, a, b, band, vp.target, s.environmentMap, s.textureMap);
    });
}

void phongSpans(benchmark::State& state) {
    SpanViewport vp(state, true);
    if (!vp.ready) return;
    Light lights[kLightCount] = {
        {0.0f, 0.0f, -1.0f, {51, 71, 11, 0}, {15, 99, 17, 0}, {255, 255, 5, 0}, 5},
        {-0.408f, -0.408f, -0.816f, {1, 255, 1, 0}, {1, 1, 1, 0}, {255, 255, 255, 0}, 5},
        {0.408f, 0.408f, -0.816f, {13, 1, 1, 0}, {70, 30, 70, 0}, {25, 255, 255, 0}, 5}};
    // Made once, ahead of the timed loop, so the measured time holds the spans alone.
    const PhongLights phong = makePhongLights(lights);
    const Band band{0, kHeight, 0, kWidth};
    vp.run(state, [&](int y, int left, int right, int pass) {
        // A step of 0.25 is exact in a float of this size, so every pass is strictly nearer than
        // the one before.
        const float z = 5000.0f - 0.25f * static_cast<float>(pass);
        phongSpan(y, {left, z, _mm_setr_ps(-0.3f, 0.2f, -0.9f, 0.0f)}, {right, z + 1.0f, _mm_setr_ps(0.4f, -0.1f, -0.8f, 0.0f)},
                  band, phong, vp.target);
    });
}

void spanArguments(benchmark::internal::Benchmark* b) {
    // The lists become range(0) and range(1) in this order, giving 15 runs. Lane number 3 is left
    // out here.
    b->ArgsProduct({{3, 8, 16, 40, 220}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);
}
// The Gouraud, textured and Phong loops have lanes of their own with avx512.
void spanArgumentsWithAvx512(benchmark::internal::Benchmark* b) {
    b->ArgsProduct({{3, 4, 8, 16, 40, 220}, {0, 1, 2, 3}})->Unit(benchmark::kMicrosecond);
}
BENCHMARK(gouraudSpans)->Apply(spanArgumentsWithAvx512);
BENCHMARK(gouraudTexturedSpans)->Apply(spanArguments);
BENCHMARK(texturedSpans)->Apply(spanArgumentsWithAvx512);
BENCHMARK(phongSpans)->Apply(spanArgumentsWithAvx512);
// The third list is the model that bumpFamilySpans reads as range(2), which makes 45 runs.
BENCHMARK(bumpFamilySpans)->ArgsProduct({{3, 8, 16, 40, 220}, {0, 1, 2}, {4, 7, 8}})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ostrevan
