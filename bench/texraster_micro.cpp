// The map-reading rasterizers (models 3 to 8) on a 640 x 480 viewport through drawTriangles: two
// triangles covering the viewport, both bands, depth cleared before each frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "render/setup.h"

namespace ostrevan {
namespace {

constexpr int kWidth = 640, kHeight = 480;

void texturedModel(benchmark::State& state) {
    const int model = static_cast<int>(state.range(0));
    // All four corners lie outside the 640 x 480 viewport, so the rasterizers' clipping at its
    // edges is part of the measurement.
    std::vector<Vec3> screen = {{-20, -10, 5}, {660, 0, 40}, {0, 490, -30}, {650, 470, 10}};
    std::vector<Vec3> normals = {{0, 0, -1}, {0.6f, 0, -0.8f}, {0, -0.6f, -0.8f}, {-0.48f, 0.36f, -0.8f}};
    std::vector<TexCoord> uv = {{0, 0}, {511, 20}, {30, 500}, {480, 470}};
    // The triangles share the edge from 1 to 2 and wind the same way on the screen.
    std::vector<Triangle> triangles = {{{0, 1, 2}}, {{1, 3, 2}}};
    Mesh mesh;
    mesh.vertexCount = 4;
    mesh.triangleCount = 2;
    // The counts must be set before this call, and the copies below need the arrays it makes.
    if (!allocateMeshArrays(mesh, false)) std::abort();
    // Screen positions and rotated normals are written directly, so no transform runs before
    // drawing.
    std::ranges::copy(screen, mesh.screenVertices.data());
    std::ranges::copy(normals, mesh.rotatedNormals.data());
    std::ranges::copy(uv, mesh.textureCoords.data());
    std::ranges::copy(triangles, mesh.triangles.data());
    auto shading = std::make_unique<ShadingResources>();
    for (int i = 0; i < kMapTexels; ++i) {
        const auto n = static_cast<std::uint32_t>(i);
        shading->shadeMap.texels[i] = (n * 2654435761u) & 0x00ffffffu;
        shading->environmentMap.texels[i] = (n * 40503u) | 0xff000000u;
        shading->textureMap.texels[i] = n * 2246822519u;
        // Column xor row, cut to 0..31: texel 514 is column 2 of row 1 and gets height 3.
        shading->bumpMap.heights[i] = static_cast<std::uint8_t>(((n % 512) ^ (n / 512)) & 0x1f);
    }
    std::vector<std::uint32_t> frame(kWidth * kHeight);
    std::vector<std::int32_t> depth(kWidth * kHeight);
    FrameTarget target{frame.data(), depth.data(), reinterpret_cast<float*>(depth.data()), kWidth, kHeight};
    DrawTarget lines;
    const TriangleSource source{&mesh, shading.get(), {-500, -500, -900}, model};
    for (auto _ : state) {
        // Part of the timed work. Without it, later frames would be tested against the depths the
        // first one left.
        std::fill(depth.begin(), depth.end(), 327680000);
        drawTriangles(source, 0, target, lines);
        drawTriangles(source, 1, target, lines);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    // Counts the viewport's 307200 pixels per frame, whatever the number of pixels written.
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(texturedModel)->DenseRange(3, 8)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ostrevan
