// Object file times on a sphere of 1048576 triangles over 542225 vertices in 17 objects: the
// load from the image in memory (count, allocate, read, prepare) and the two writers.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "../tests/scene_chunks.h"
#include "scene/file_3ds.h"
#include "scene/file_asc.h"
#include "scene/object_file.h"
#include "scene/preparation.h"

namespace ostrevan {
namespace {

ObjectImage millionTriangleImage() {
    ObjectImage image;
    image.bytes = chunks::sphereFile(512, 1024, 17);
    image.size = static_cast<std::uint32_t>(image.bytes.size());
    image.kind = objectKindOf(image.bytes);
    return image;
}

void BM_OpenMillionTriangles(benchmark::State& state) {
    const ObjectImage image = millionTriangleImage();
    for (auto _ : state) {
        Mesh mesh;
        if (!buildMeshFromImage(image, mesh)) state.SkipWithError("the sphere was not read");
        refreshObject(mesh, 0);
        benchmark::DoNotOptimize(mesh.vertexNormals[0]);
        state.PauseTiming();
        releaseMeshArrays(mesh, false);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenMillionTriangles)->Unit(benchmark::kMillisecond);

// The writers take the last frame's positions; the prepared ones stand in for them here.
void saveMillionTriangles(benchmark::State& state, bool asc) {
    Mesh mesh;
    if (!buildMeshFromImage(millionTriangleImage(), mesh)) state.SkipWithError("the sphere was not read");
    refreshObject(mesh, 0);
    std::copy(mesh.vertices.data(), mesh.vertices + mesh.vertexCount, mesh.screenVertices.data());
    for (auto _ : state) {
        if (asc)
            benchmark::DoNotOptimize(buildAscText(mesh, mesh.screenVertices).size());
        else
            benchmark::DoNotOptimize(build3dsFile(mesh, mesh.screenVertices).size());
    }
}
void BM_Save3dsMillionTriangles(benchmark::State& state) { saveMillionTriangles(state, false); }
void BM_SaveAscMillionTriangles(benchmark::State& state) { saveMillionTriangles(state, true); }
BENCHMARK(BM_Save3dsMillionTriangles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAscMillionTriangles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ostrevan
