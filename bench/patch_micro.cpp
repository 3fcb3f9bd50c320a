// Patch model build times: the whole "bezier sr." build per set, and the weld alone, fast
// lookup against the literal quadratic scan, on the unwelded teapot.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "../tests/patch_weld_reference.h"
#include "modelling/patch_model.h"
#include "modelling/patch_weld.h"

namespace ostrevan {
namespace {

// The sets are filled first and their tables converted after, since the conversion works on what
// initPatchSets wrote. Each benchmark calls this for its own copy, outside the timing.
std::unique_ptr<PatchSets> readySets() {
    auto sets = std::make_unique<PatchSets>();
    initPatchSets(*sets);
    makePatchTablesZeroBased(*sets);
    return sets;
}

void buildSet(benchmark::State& state) {
    auto sets = readySets();
    Mesh mesh;
    for (auto _ : state) {
        // The argument picks the set, while the tolerance stays at level 1. The same Mesh serves
        // every pass, so each build after the first starts from a mesh that already holds a model.
        buildPatchModel(mesh, *sets, static_cast<int>(state.range(0)), weldTolerance(1), 0);
        benchmark::DoNotOptimize(mesh.vertexCount);
    }
    state.counters["vertices"] = mesh.vertexCount;
}
BENCHMARK(buildSet)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The weld is a template argument, so both versions run through the same set-up and restore steps
// and differ only in the call. Here the benchmark argument is the tolerance level; the set is
// fixed at 0.
template <void (*Weld)(Mesh&, float)>
void weldTeapot(benchmark::State& state) {
    auto sets = readySets();
    Mesh mesh;
    buildPatchModel(mesh, *sets, 0, 0.0f, 0);  // a zero tolerance welds nothing
    const std::vector<Vec3> vertices(mesh.vertices.data(), mesh.vertices + mesh.vertexCount);
    const std::vector<Triangle> triangles(mesh.triangles.data(), mesh.triangles + mesh.triangleCount);
    for (auto _ : state) {
        state.PauseTiming();
        // Welding works in place, so the vertex count, positions and triangle indices are put back
        // from the copies before each pass; otherwise the second pass would weld an already welded
        // mesh. The triangle count is not restored, which relies on Weld leaving it alone.
        mesh.vertexCount = static_cast<std::uint32_t>(vertices.size());
        std::memcpy(mesh.vertices, vertices.data(), vertices.size() * sizeof(Vec3));
        std::memcpy(mesh.triangles, triangles.data(), triangles.size() * sizeof(Triangle));
        state.ResumeTiming();
        Weld(mesh, weldTolerance(static_cast<int>(state.range(0))));
        benchmark::DoNotOptimize(mesh.vertexCount);
    }
}
BENCHMARK(weldTeapot<weldVertices>)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(weldTeapot<weldVerticesByScan>)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ostrevan
