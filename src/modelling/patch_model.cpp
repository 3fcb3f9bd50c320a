/*
 * Keeps working copies of three Bezier data sets and turns one of them into the triangle mesh.
 * initPatchSets copies the tables, makePatchTablesZeroBased then shifts their numbers once, and
 * only after that does buildPatchModel index the right points. runBezierCommand maps the button
 * states to a set and a tolerance and reports the outcome.
 */
#include "modelling/patch_model.h"

#include <algorithm>

#include "modelling/patch_data.h"
#include "modelling/patch_tessellate.h"
#include "modelling/patch_weld.h"
#include "scene/preparation.h"

namespace ostrevan {

namespace {

template <std::size_t P, std::size_t N>
void copySet(PatchModel& model, const std::uint16_t (&patches)[P][16], const Vec3 (&points)[N]) {
    // The sizes are deduced from the arguments, so a set too large for PatchModel stops the build
    // instead of overrunning its arrays.
    static_assert(P <= kMaxPatches && N <= kMaxControlPoints);
    for (std::size_t p = 0; p < P; ++p) std::copy(patches[p], patches[p] + 16, model.patches[p]);
    std::copy(points, points + N, model.points);
    model.patchCount = static_cast<std::uint16_t>(P);
    model.pointCount = static_cast<std::uint16_t>(N);
}

// Room for one build: the mesh arrays are sized for this many vertices and triangles.
constexpr std::uint32_t kBuildCapacity = 32768;

}  // namespace

void initPatchSets(PatchSets& sets) {
    copySet(sets.models[0], kTeapotPatches, kTeapotPoints);
    copySet(sets.models[1], kTeacupPatches, kTeacupPoints);
    copySet(sets.models[2], kTeaspoonPatches, kTeaspoonPoints);
    // Freshly copied tables count from 1, so they need makePatchTablesZeroBased again before a
    // build.
    sets.zeroBased = false;
    sets.current = -1;
}

void makePatchTablesZeroBased(PatchSets& sets) {
    // A second pass would turn entry 0 into 65535 and send every later read out of bounds.
    if (sets.zeroBased) return;
    for (PatchModel& model : sets.models)
        for (int p = 0; p < model.patchCount; ++p)
            for (std::uint16_t& entry : model.patches[p]) --entry;
    sets.zeroBased = true;
}

const PatchModel* currentPatchModel(const PatchSets& sets) {
    return sets.current >= 0 && sets.current < 3 ? &sets.models[sets.current] : nullptr;
}

float weldTolerance(int apTolState) {
    switch (apTolState) {
        case kTolerance1: return 0.009f;
        case kTolerance3: return 0.00009f;
        default: return 0.0009f;
    }
}

bool buildPatchModel(Mesh& mesh, PatchSets& sets, int set, float tolerance, int textureMapping) {
    const std::uint32_t oldVertices = mesh.vertexCount, oldTriangles = mesh.triangleCount;
    // The largest set fills 32 * 81 = 2592 vertices and 32 * 128 = 4096 triangles, well within
    // this capacity.
    mesh.vertexCount = kBuildCapacity;
    mesh.triangleCount = kBuildCapacity;
    if (!allocateMeshArrays(mesh, false)) {
        // The arrays are untouched on refusal; the counts must match them again.
        mesh.vertexCount = oldVertices;
        mesh.triangleCount = oldTriangles;
        return false;
    }

    // Set only once the allocation has succeeded, so a refusal leaves the earlier model current.
    // The index is not checked: it must be 0 to 2.
    sets.current = set;
    PatchModel& model = sets.models[set];
    centreAndScale(model.points, model.pointCount);

    Vec3 gathered[kMaxPatches][16];
    for (int p = 0; p < model.patchCount; ++p)
        for (int k = 0; k < 16; ++k) gathered[p][k] = model.points[model.patches[p][k]];

    // From here the counts serve as write positions, growing by one patch's block per pass.
    mesh.vertexCount = 0;
    mesh.triangleCount = 0;
    for (int p = 0; p < model.patchCount; ++p) {
        Triangle* written = mesh.triangles + mesh.triangleCount;
        tessellatePatch(gathered[p], mesh.vertices + mesh.vertexCount, written);
        // The patch numbers its vertices from 0; shift them to where its block starts.
        const auto base = static_cast<std::uint32_t>(kPatchGridVertices * p);
        // For p = 2 the base is 162, so a patch's own corner 5 becomes 167.
        for (int k = 0; k < kPatchGridTriangles; ++k)
            for (std::uint32_t& corner : written[k].v) corner += base;
        mesh.vertexCount += kPatchGridVertices;
        mesh.triangleCount += kPatchGridTriangles;
    }

    // Each patch brings its own border vertices, so welding comes before the normals; vertex
    // normals can then be formed across the seams from the merged vertices.
    weldVertices(mesh, tolerance);
    computeFaceNormals(mesh);
    computeVertexNormals(mesh);
    computeTextureCoords(mesh, textureMapping);
    return true;
}

BezierOutcome runBezierCommand(int bezierState, int apTolState, int textureMapping, Mesh& mesh,
                               PatchSets& sets) {
    // Checked first, so "main" leaves the mesh and sets alone; otherwise state 2 ("cup") builds
    // set 1.
    if (bezierState < kBezierPot || bezierState > kBezierSpoon) return BezierOutcome::RebuildCurrentObject;
    return buildPatchModel(mesh, sets, bezierState - kBezierPot, weldTolerance(apTolState), textureMapping)
               ? BezierOutcome::PatchModelBuilt
               : BezierOutcome::AllocationRefused;
}

}  // namespace ostrevan
