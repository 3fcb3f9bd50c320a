// Writes samples/teapot.3ds: the teapot patch model built as "bezier sr." "pot" builds it (weld
// tolerance of the initial "set ap tol" state "2"), saved through the object writer. The writer
// takes the last frame's positions; this tool stands in for an unrotated frame at zoom 1, so the
// model-space positions go into screenVertices. Run from the repository root after building:
//   g++ -std=c++20 -O2 -msse3 -ffp-contract=off -Isrc tools/make_teapot_sample.cpp \
//       build/release/libostrevan_lib.a -o build/make_teapot_sample && build/make_teapot_sample
#include <cstdio>
#include <memory>

#include "modelling/patch_model.h"
#include "scene/file_3ds.h"

int main() {
    using namespace ostrevan;
    auto sets = std::make_unique<PatchSets>();
    initPatchSets(*sets);
    makePatchTablesZeroBased(*sets);
    Mesh mesh;
    if (runBezierCommand(kBezierPot, 1, 0, mesh, *sets) != BezierOutcome::PatchModelBuilt) return 1;
    for (int i = 0; i < mesh.vertexCount; ++i) mesh.screenVertices[i] = mesh.vertices[i];
    const bool ok = write3dsFile(mesh, "samples/teapot.3ds");
    std::printf("teapot: %d vertices, %d triangles%s\n", mesh.vertexCount, mesh.triangleCount,
                ok ? "" : ", write failed");
    releaseMeshArrays(mesh, false);
    return ok ? 0 : 1;
}
