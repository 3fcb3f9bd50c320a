// Subdivision and displacement on the largest meshes they accept: 16000 triangles split at
// once, and 64000 vertices displaced; the edit markers of a sphere of a million triangles.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "../tests/scene_chunks.h"
#include "modelling/displacement.h"
#include "modelling/editing.h"
#include "modelling/subdivision.h"
#include "scene/matrices.h"
#include "scene/mesh.h"
#include "scene/object_file.h"
#include "scene/preparation.h"
#include "shading/maps.h"

namespace ostrevan {
namespace {

constexpr int kColumns = 80, kRows = 100;  // 2 x 80 x 100 = 16000 triangles, 8181 vertices

// A grid drawn over an 880 x 924 viewport, every normal facing the viewer.
void makeGrid(Mesh& mesh) {
    // The counts go in before allocateMeshArrays, which is handed nothing else here to size the
    // arrays by.
    mesh.vertexCount = (kColumns + 1) * (kRows + 1);
    mesh.triangleCount = 2 * kColumns * kRows;
    allocateMeshArrays(mesh, false);
    for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c <= kColumns; ++c) {
            // Vertices run row by row with 81 to a row, so row 1 starts at index 81. The lambda v
            // below uses the same formula, and the two have to change together.
            const int i = r * (kColumns + 1) + c;
            // x runs from 20 to 860 and y from 20 to 890, so the whole grid stays inside the
            // viewport. The depth runs from -0.8 to 1, which tilts the grid slightly.
            mesh.screenVertices[i] = {20.0f + 10.5f * c, 20.0f + 8.7f * r, 0.01f * (r - c)};
            mesh.vertices[i] = mesh.screenVertices[i];
            mesh.rotatedNormals[i] = {0, 0, -1};
        }
    int t = 0;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const auto v = [](int rr, int cc) { return static_cast<std::uint32_t>(rr * (kColumns + 1) + cc); };
            // Each cell is cut along the diagonal from (r, c + 1) to (r + 1, c). The first cell
            // gives {0, 1, 81} and {81, 1, 82}: the same turning sense, with the shared edge
            // walked once as 1-81 and once as 81-1.
            mesh.triangles[t++] = {{v(r, c), v(r, c + 1), v(r + 1, c)}};
            mesh.triangles[t++] = {{v(r + 1, c), v(r, c + 1), v(r + 1, c + 1)}};
        }
}

void BM_SubdivideAll16000(benchmark::State& state) {
    const TextureArea area{7, 7, 873, 917};
    const SinCos x = angleSinCos(10), y = angleSinCos(40), z = angleSinCos(3);
    const Matrix3 rotation = buildRotation(x.sin, x.cos, y.sin, y.cos, z.sin, z.cos);
    for (auto _ : state) {
        // Every pass gets a fresh grid, so none is handed the result of the one before, and
        // building it stays outside the timing.
        state.PauseTiming();
        Mesh mesh;
        MeshLook look;
        makeGrid(mesh);
        state.ResumeTiming();
        benchmark::DoNotOptimize(subdivideMesh(mesh, look, area, rotation, false));
        state.PauseTiming();
        // Releasing the arrays by hand keeps that work in the pause. The destructors of mesh and
        // look run after ResumeTiming, at the end of the loop body.
        releaseMeshArrays(mesh, false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SubdivideAll16000)->Unit(benchmark::kMillisecond);

// The edge list searched linearly from the newest record, as a yardstick for the table lookup:
// the same 16000 selected triangles, lookups and appends only.
void BM_LinearEdgeSearch16000(benchmark::State& state) {
    Mesh mesh;
    makeGrid(mesh);
    struct Edge {
        std::uint32_t first, second, mid;
    };
    std::vector<Edge> edges;
    // One record per lookup is the upper bound, 48000, so no append reallocates within the timing.
    // The grid has 8080 + 8100 + 8000 = 24180 distinct edges; the other 23820 lookups find a
    // record.
    edges.reserve(3 * mesh.triangleCount);
    for (auto _ : state) {
        edges.clear();
        // Midpoints are numbered on from the last vertex, so the first new edge gets 8181. No
        // vertex is written; only the numbering is played through.
        std::uint32_t next = mesh.vertexCount;
        const auto find = [&](std::uint32_t f, std::uint32_t s) -> std::uint32_t {
            // Both directions count as the same edge, because neighbours walk it in opposite ways:
            // 1-81 is appended as 8182 and the next triangle's 81-1 finds it. A new edge is
            // compared with every record so far, which makes the cost quadratic.
            for (auto e = edges.rbegin(); e != edges.rend(); ++e)
                if ((e->first == f && e->second == s) || (e->first == s && e->second == f)) return e->mid;
            edges.push_back({f, s, static_cast<std::uint32_t>(next)});
            return static_cast<std::uint32_t>(next++);
        };
        for (std::uint32_t t = 0; t < mesh.triangleCount; ++t) {
            const Triangle tri = mesh.triangles[t];
            benchmark::DoNotOptimize(find(tri.v[0], tri.v[1]));
            benchmark::DoNotOptimize(find(tri.v[1], tri.v[2]));
            benchmark::DoNotOptimize(find(tri.v[2], tri.v[0]));
        }
    }
}
BENCHMARK(BM_LinearEdgeSearch16000)->Unit(benchmark::kMillisecond);

void BM_Displace64000(benchmark::State& state) {
    Mesh mesh;
    mesh.vertexCount = 64000;
    mesh.triangleCount = 1;
    allocateMeshArrays(mesh, false);
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i) {
        mesh.vertexNormals[i] = {0.6f, 0.8f, 0};
        // Odd vertices face the viewer and even ones face away, so both cases come up equally
        // often.
        mesh.rotatedNormals[i] = {0, 0, i % 2 ? -1.0f : 1.0f};
        // Both coordinates cover 0 to 512 inclusive, the second moving on every seventh vertex:
        // vertex 3600 gets (9, 1).
        mesh.textureCoords[i] = {static_cast<std::int16_t>(i % 513), static_cast<std::int16_t>((i / 7) % 513)};
    }
    auto texture = std::make_unique<TextureMap>();
    // The unsigned product wraps, which scatters neighbouring texels over unrelated colours, and
    // the mask clears the top byte. Texel 1 becomes 0x003779b1.
    for (int i = 0; i < kMapTexels; ++i) texture->texels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0x00ffffff;
    for (auto _ : state) {
        displaceMesh(mesh, *texture, 0x00ffffff, 60000, false);
        benchmark::DoNotOptimize(mesh.vertices[0]);
    }
}
BENCHMARK(BM_Displace64000)->Unit(benchmark::kMicrosecond);

// "edit mesh." markers of the 1048576-triangle sphere seen face on over an 880 x 924 viewport:
// half of it faces the viewer. Argument: 1 vertices, 2 faces, 3 edges.
void BM_EditMarkersMillionTriangles(benchmark::State& state) {
    ObjectImage image;
    image.bytes = chunks::sphereFile(512, 1024, 17);
    image.size = static_cast<std::uint32_t>(image.bytes.size());
    image.kind = objectKindOf(image.bytes);
    Mesh mesh;
    if (!buildMeshFromImage(image, mesh)) state.SkipWithError("the sphere was not read");
    refreshObject(mesh, 0);
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i) {
        const Vec3 v = mesh.vertices[i];
        // This stands in for a frame's transform without rotation: -1 to 1 maps to x 0 to 880 and
        // y 22 to 902 about the centre (440, 462). The normals can therefore be copied unchanged.
        mesh.screenVertices[i] = {440.0f + 440.0f * v.x, 462.0f + 440.0f * v.y, 440.0f * v.z};
        mesh.rotatedNormals[i] = mesh.vertexNormals[i];
    }
    std::vector<std::uint32_t> frame(880 * 924);
    std::vector<std::uint8_t> pickBytes(880 * 924 * kPickBytesPerPixel);
    // The PickBuffer holds a bare pointer into pickBytes, so the vector must outlive it and must
    // not be resized. Neither buffer is cleared between passes; the markers are drawn over those
    // of the pass before.
    const PickBuffer pick{pickBytes.data(), 880, 924};
    for (auto _ : state) {
        drawEditMarkers(mesh, static_cast<int>(state.range(0)), frame.data(), pick);
        benchmark::DoNotOptimize(frame[462 * 880 + 440]);
    }
}
BENCHMARK(BM_EditMarkersMillionTriangles)->Arg(kEditVertex)->Arg(kEditFace)->Arg(kEditEdge)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrevan
