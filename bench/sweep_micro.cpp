// Micro-benchmarks of live profile editing: what one mouse move of a profile-point drag costs
// (the point move, the full panel redraw, the generator with its preparation), per swept object.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "modelling/profile.h"
#include "modelling/sweep_commands.h"
#include "modelling/sweeps.h"
#include "scene/mesh.h"
#include "shading/random.h"

namespace {

using namespace ostrevan;

struct Editing {
    ProfileEditor editor;
    std::vector<std::uint32_t> panel = std::vector<std::uint32_t>(kProfilePanelSize * kProfilePanelSize);
    std::unique_ptr<SweepScratch> scratch = std::make_unique<SweepScratch>();
    Mesh mesh;

    Editing() {
        RandomGenerator random;
        initProfile(editor.curve, random, 0x1234);
        mesh.vertexCount = kSweepAllocationVertices;
        mesh.triangleCount = kSweepAllocationTriangles;
        allocateMeshArrays(mesh, false);
        editor.pointDrag = true;
        editor.draggedPoint = 2;
    }
};

void BM_dragRebuild(benchmark::State& state) {
    const SweptObject object = static_cast<SweptObject>(state.range(0));
    Editing e;
    int step = 0;
    for (auto _ : state) {
        // A drag that wanders over the panel, one pixel per move.
        step = (step + 1) % 300;
        dragProfilePoint(e.editor, 50 + step, 350 - step);
        rebuildSweptObject(object, e.editor, e.panel.data(), *e.scratch, e.mesh, 0);
        benchmark::DoNotOptimize(e.mesh.vertices[0]);
    }
}
BENCHMARK(BM_dragRebuild)
    ->Arg(static_cast<int>(SweptObject::revolution))
    ->Arg(static_cast<int>(SweptObject::pipe))
    ->Arg(static_cast<int>(SweptObject::revolutionPipe))
    ->Unit(benchmark::kMicrosecond);

void BM_drawProfilePanel(benchmark::State& state) {
    Editing e;
    for (auto _ : state) {
        drawProfilePanel(e.editor.curve, e.panel.data());
        benchmark::DoNotOptimize(e.panel[0]);
    }
}
BENCHMARK(BM_drawProfilePanel)->Unit(benchmark::kMicrosecond);

}  // namespace
