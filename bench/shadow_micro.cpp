// Model 0's floor and shadow pass on a sphere of 1048576 triangles filling the 880 x 924 viewport
// of a 1280 x 1024 screen, on a worker pool of 1, 2 or 4 participants (pin the process with
// taskset to as many cores to compare them).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "render/shadow.h"

namespace ostrevan {
namespace {

constexpr int kWidth = 880, kHeight = 924, kRings = 512, kSegments = 1024;

// Scene for the shadow pass: positions, triangles, floor texture and buffers. No normals are
// filled in. The 513 rows of 1024 points make 525312 vertices.
struct ShadowScene {
    std::vector<Vec3> screen;  // rotated and zoomed, not centred, as the pass reads them
    std::vector<Triangle> triangles;
    Mesh mesh;
    std::unique_ptr<TextureMap> floor = std::make_unique<TextureMap>();
    std::vector<std::uint32_t> frame = std::vector<std::uint32_t>(kWidth * kHeight);
    // The depth is set here once and not again between passes, so passes after the first meet
    // whatever depths the earlier ones left.
    std::vector<std::int32_t> depth = std::vector<std::int32_t>(kWidth * kHeight, 327680000);
    std::vector<std::uint8_t> mask = std::vector<std::uint8_t>(kWidth * kHeight);
    Viewport viewport{};
    ShadowState shadow;

    ShadowScene() {
        const float radius = 0.9f * kHeight / 2.0f;
        for (int r = 0; r <= kRings; ++r) {
            const double theta = M_PI * r / kRings;
            for (int s = 0; s < kSegments; ++s) {
                const double phi = 2.0 * M_PI * s / kSegments;
                // Positions lie around 0, within 415.8 either way. The viewport's centre (440,
                // 462), set below, is what places them on the screen, so adding it here as well
                // would shift the sphere twice.
                screen.push_back({static_cast<float>(std::sin(theta) * std::cos(phi)) * radius,
                                  static_cast<float>(std::cos(theta)) * radius,
                                  static_cast<float>(std::sin(theta) * std::sin(phi)) * radius});
            }
        }
        for (int r = 0; r < kRings; ++r)
            for (int s = 0; s < kSegments; ++s) {
                // Wraps column 1024 back to column 0 of the same row, which closes the seam
                // without duplicate vertices.
                const auto at = [&](int rr, int ss) {
                    return static_cast<std::uint32_t>(rr * kSegments + (ss % kSegments));
                };
                triangles.push_back({{at(r, s), at(r + 1, s), at(r + 1, s + 1)}});
                triangles.push_back({{at(r, s), at(r + 1, s + 1), at(r, s + 1)}});
            }
        mesh.vertexCount = static_cast<std::uint32_t>(screen.size());
        mesh.triangleCount = static_cast<std::uint32_t>(triangles.size());
        if (!allocateMeshArrays(mesh, false)) std::abort();
        std::ranges::copy(screen, mesh.screenVertices.data());
        std::ranges::copy(triangles, mesh.triangles.data());
        // Texels 0 to 255 are greys of that level, 5 giving 0x050505. From 256 on the product
        // carries into the higher bytes: 256 gives 0x01010100.
        for (int i = 0; i < kMapTexels; ++i) floor->texels[i] = static_cast<std::uint32_t>(i) * 0x010101u;
        viewport.VW = kWidth;
        viewport.VH = kHeight;
        viewport.centre[0] = kWidth / 2;
        viewport.centre[1] = kHeight / 2;
        // The plane is normalised once here, before the first pass reads it through scene.shadow.
        normalizeShadowPlane(shadow.shadowPlane);
    }
};

void BM_ShadowPassMillionTriangles(benchmark::State& state) {
    ShadowScene scene;
    // The pool and the work storage are made outside the loop, so starting threads is not timed
    // and the passes share one ShadowWork.
    WorkerPool pool(static_cast<int>(state.range(0)));
    ShadowWork work;
    FrameTarget target{scene.frame.data(), scene.depth.data(), reinterpret_cast<float*>(scene.depth.data()),
                       kWidth, kHeight};
    for (auto _ : state) {
        drawShadowPass(scene.mesh, scene.shadow, *scene.floor, scene.viewport, target, scene.mask.data(), pool, work);
        benchmark::DoNotOptimize(scene.frame.data());
        benchmark::ClobberMemory();
    }
    // Reports the number the pool itself gives, not the one asked for.
    state.counters["threads"] = pool.participants();
}
// Wall time is what counts here: the processor time of the calling thread would leave out the work
// done by the other participants.
BENCHMARK(BM_ShadowPassMillionTriangles)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace ostrevan
