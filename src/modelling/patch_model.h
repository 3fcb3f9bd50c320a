#pragma once
// The Bezier patch models of the tea set: the mutable working copy of the three data sets, the
// build of a welded triangle mesh from one of them, and the "bezier sr." command.
#include <cstdint>

#include "scene/mesh.h"
#include "scene/vec3.h"

namespace ostrevan {

inline constexpr int kMaxPatches = 32;         // the teapot, the largest set
inline constexpr int kMaxControlPoints = 306;  // the teapot
inline constexpr int kPatchGridVertices = 81;  // 9 x 9 per patch
inline constexpr int kPatchGridTriangles = 128;

// One data set. The control points are centred and scaled in place by every build of the set.
struct PatchModel {
    std::uint16_t patches[kMaxPatches][16];  // control-point numbers, row by row (k = 4i + j)
    std::uint16_t patchCount = 0;
    Vec3 points[kMaxControlPoints + 1];  // one spare element covers a 16-byte load of the last
    std::uint16_t pointCount = 0;
};

// The "bezier sr." states, in the order the button steps through them.
enum BezierState : int { kBezierMain = 0, kBezierPot = 1, kBezierCup = 2, kBezierSpoon = 3 };

// The three sets (indexed by BezierState - 1), the current model and the per-frame projection
// of its control points. One instance, owned by the App record.
struct PatchSets {
    PatchModel models[3];
    bool zeroBased = false;  // the patch tables have been converted to 0-based numbers
    int current = -1;        // index into models of the set built last; -1 before any build
    // Written by the frame driver's position worker each frame while "bezier sr." is not "main":
    // the current model's control points times zoomedMatrix plus the viewport centre. Two spare
    // elements (24 bytes) cover a 16-byte load of the last point.
    Vec3 projectedControlPoints[kMaxControlPoints + 2];
};

// The three sets copied from the generated data, patch tables still 1-based as published.
void initPatchSets(PatchSets& sets);

// Subtracts 1 from every patch-table entry of the three sets (74 patches x 16 entries), making
// them 0-based. Start-up calls it once; further calls change nothing.
void makePatchTablesZeroBased(PatchSets& sets);

// The model built last, or nullptr before any build.
const PatchModel* currentPatchModel(const PatchSets& sets);

// The "set ap tol" states, in the order the button steps through them.
enum ToleranceState : int { kTolerance1 = 0, kTolerance2 = 1, kTolerance3 = 2 };

// The weld tolerance of a "set ap tol" state 0, 1, 2 ("1", "2", "3"): 0.009, 0.0009, 0.00009
// as the nearest floats. Other states give the tolerance of "2", the initial state.
float weldTolerance(int apTolState);

// Replaces the mesh by the tessellated and welded set `set` (0 teapot, 1 teacup, 2 teaspoon) of
// 0-based sets: allocates for 32768 vertices and triangles, makes the set current, centres and
// scales its control points in place, tessellates every patch into 81 vertices and 128
// triangles, welds with `tolerance`, then computes face normals, vertex normals and texture
// coordinates for "tex. mapp." state `textureMapping`. The welded mesh is not centred again.
// Returns false, with the mesh, its counts, the current model and the control points untouched,
// when the allocation is refused.
bool buildPatchModel(Mesh& mesh, PatchSets& sets, int set, float tolerance, int textureMapping);

// What the caller must do after runBezierCommand.
enum class BezierOutcome {
    RebuildCurrentObject,  // "main": run the "cur object" command for its current state
    PatchModelBuilt,       // the mesh is complete with normals and texture coordinates
    AllocationRefused,     // the previous mesh is kept as it was
};

// The "bezier sr." command for the state after the press (BezierState) with the "set ap tol"
// state 0..2 and the "tex. mapp." state: "pot", "cup" and "spoo" build their set; "main" builds
// nothing and asks for the "cur object" rebuild.
BezierOutcome runBezierCommand(int bezierState, int apTolState, int textureMapping, Mesh& mesh,
                               PatchSets& sets);

}  // namespace ostrevan
