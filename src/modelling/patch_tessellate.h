#pragma once
// Evaluation of one bicubic Bezier patch on a fixed 9 x 9 parameter grid.
#include <cstdint>

#include "scene/vec3.h"

namespace ostrevan {

struct TessellationResult {
    std::uint32_t vertexCount;    // always 81
    std::uint32_t triangleCount;  // always 128
    Vec3* vertexEnd;              // one past the last vertex written
    Triangle* triangleEnd;        // one past the last triangle written
};

// points: the 16 control points of one patch in patch-table order (4i + j: row i, column j).
// Writes the grid vertex 9a + b for u = a * step, v = b * step (step the reciprocal estimate of
// 8, parameters accumulated by single-precision additions) at vertexOut, and for each cell
// k = 9a + b the triangles (k, k+9, k+1), (k+9, k+10, k+1) at triangleOut, numbered from 0
// within the patch. u weights the columns j, v the rows i. vertexOut needs room for 81
// vertices, triangleOut for 128 triangles.
TessellationResult tessellatePatch(const Vec3 points[16], Vec3* vertexOut, Triangle* triangleOut);

}  // namespace ostrevan
