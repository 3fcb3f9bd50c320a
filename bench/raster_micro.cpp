// Triangle setup and rasterization of one frame of a sphere on the 880 x 924 viewport of a
// 1280 x 1024 screen, every band run in turn on one thread (the frame driver spreads them over
// threads). The clears are inside the timing, as in a frame. The span lanes are chosen per run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "render/setup.h"
#include "scene/vectors.h"

namespace ostrevan {
namespace {

constexpr int kWidth = 880, kHeight = 924;

// Holds a sphere already in screen space together with the buffers it is drawn into. rasterFrame
// hands out raw pointers to these, so the object must outlive the FrameTarget and TriangleSource
// made from it.
struct SphereFrame {
    std::vector<Vec3> screen, normals;
    std::vector<Triangle> triangles;
    Mesh mesh;
    std::unique_ptr<ShadingResources> shading = std::make_unique<ShadingResources>();
    // The size stands in parentheses on purpose: in braces it would be read as a single element of
    // that value.
    std::vector<std::uint32_t> frame = std::vector<std::uint32_t>(kWidth * kHeight);
    std::vector<std::int32_t> depth = std::vector<std::int32_t>(kWidth * kHeight);

    // Makes rings + 1 rows of segments points, so 64 x 128 gives 8320 vertices and 16384
    // triangles. All points of the first and last row fall on a pole, so one triangle of each cell
    // touching a pole has no area on the screen.
    SphereFrame(int rings, int segments) {
        const float zoom = kHeight / 2.0f, radius = 0.9f;
        for (int r = 0; r <= rings; ++r) {
            const double theta = M_PI * r / rings;
            for (int s = 0; s < segments; ++s) {
                const double phi = 2.0 * M_PI * s / segments;
                const Vec3 n{static_cast<float>(std::sin(theta) * std::cos(phi)),
                             static_cast<float>(std::cos(theta)),
                             static_cast<float>(std::sin(theta) * std::sin(phi))};
                normals.push_back(n);
                // The radius on the screen is 0.9 x 462 = 415.8 pixels, so x spans 24.2 to 855.8
                // and y 46.2 to 877.8, and nothing crosses the viewport's edge. The depth is left
                // centred on 0.
                screen.push_back({n.x * radius * zoom + kWidth / 2, n.y * radius * zoom + kHeight / 2,
                                  n.z * radius * zoom});
            }
        }
        for (int r = 0; r < rings; ++r)
            for (int s = 0; s < segments; ++s) {
                // The remainder closes the sphere: with 128 segments, column 128 becomes column 0
                // of the same row, so the seam needs no second set of vertices.
                const auto at = [&](int rr, int ss) {
                    return static_cast<std::uint32_t>(rr * segments + (ss % segments));
                };
                triangles.push_back({{at(r, s), at(r + 1, s), at(r + 1, s + 1)}});
                triangles.push_back({{at(r, s), at(r + 1, s + 1), at(r, s + 1)}});
            }
        mesh.vertexCount = static_cast<std::uint32_t>(screen.size());
        mesh.triangleCount = static_cast<std::uint32_t>(triangles.size());
        // The copies below write straight into the arrays, so a failed allocation has to end the
        // run here.
        if (!allocateMeshArrays(mesh, false)) std::abort();
        std::ranges::copy(screen, mesh.screenVertices.data());
        std::ranges::copy(normals, mesh.rotatedNormals.data());
        std::ranges::copy(triangles, mesh.triangles.data());
        // Each texel holds its own index as its colour, cut to 24 bits. The map is not built from
        // the lights set below.
        for (int i = 0; i < kMapTexels; ++i)
            shading->shadeMap.texels[i] = static_cast<std::uint32_t>(i) & 0x00ffffffu;
        const Light lights[kLightCount] = {
            {0.0f, 0.0f, -1.0f, {51, 71, 11, 0}, {15, 99, 17, 0}, {255, 255, 5, 0}, 5},
            {-0.5f, -0.5f, -1.0f, {1, 255, 1, 0}, {1, 1, 1, 0}, {255, 255, 255, 0}, 5},
            {0.5f, 0.5f, -1.0f, {13, 1, 1, 0}, {70, 30, 70, 0}, {25, 255, 255, 0}, 5}};
        for (int i = 0; i < kLightCount; ++i) {
            shading->lights[i] = lights[i];
            // Only the direction is scaled to length 1; colours and the last value stay as listed.
            // (-0.5, -0.5, -1) becomes about (-0.408, -0.408, -0.816).
            Vec3 d{lights[i].x, lights[i].y, lights[i].z};
            vec3Normalize(d);
            shading->lights[i].x = d.x;
            shading->lights[i].y = d.y;
            shading->lights[i].z = d.z;
        }
    }
};

void rasterFrame(benchmark::State& state) {
    const int model = static_cast<int>(state.range(0));
    const auto lanes = static_cast<SpanLanes>(state.range(1));
    // This has to come before any drawing, because running instructions the processor lacks would
    // end the whole process instead of skipping one case.
    if (!spanLanesAvailable(lanes)) {
        state.SkipWithError("lanes not available on this processor");
        return;
    }
    SphereFrame scene(64, 128);
    // The integer and the float depth pointer name the same memory. The model decides which view
    // is used, so the clear in the loop has to write the matching type.
    FrameTarget target{scene.frame.data(), scene.depth.data(), reinterpret_cast<float*>(scene.depth.data()),
                       kWidth, kHeight, lanes};
    const TriangleSource source{&scene.mesh, scene.shading.get(), {-500, -500, -900}, model};
    const bool floatDepth = model == 10 || model == 15;
    // The number of bands depends on the model: 4 for model 15, 2 for models up to 8, 1 for the
    // others. The loop below must run all of them to draw a whole frame.
    const int bands = model == 15 ? 4 : model <= 8 ? 2 : 1;
    DrawTarget lines;
    for (auto _ : state) {
        std::fill(scene.frame.begin(), scene.frame.end(), 0u);
        if (floatDepth)
            std::fill(target.depthFloat, target.depthFloat + kWidth * kHeight, 6000.10009765625f);
        else
            std::fill(scene.depth.begin(), scene.depth.end(), 327680000);
        for (int band = 0; band < bands; ++band) drawTriangles(source, band, target, lines);
        benchmark::DoNotOptimize(scene.frame.data());
        // Makes the compiler treat the pixels and depths as read, so their writes cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    state.SetLabel(shadingModelName(model));
    state.counters["triangles"] = scene.mesh.triangleCount;
}
// Second argument: the span lanes, 0 scalar, 1 sse, 2 avx2, 3 avx512 (which only model 15 tells
// apart from avx2).
BENCHMARK(rasterFrame)
    ->ArgsProduct({{1, 10}, {1}})
    ->ArgsProduct({{2, 15, 0}, {0, 1, 2}})
    ->ArgsProduct({{15}, {3}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrevan
