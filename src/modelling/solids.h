#pragma once
// The two built-in solids of "cur object": the heart ("hrt") and the tetrahedron ("tetr"),
// written into the mesh's current arrays.
#include <cstdint>

#include "scene/mesh.h"
#include "scene/vec3.h"

namespace ostrevan {

inline constexpr int kHeartVertexCount = 76;
inline constexpr int kHeartTriangleCount = 108;
inline constexpr int kTetraVertexCount = 4;
inline constexpr int kTetraTriangleCount = 4;

// Positions as signed 16-bit integers in arbitrary units (refreshObject rescales them);
// triangles wound so that the face normals point out of the solid.
struct HeartSolidTable {
    std::int16_t vertices[kHeartVertexCount][3];
    Triangle triangles[kHeartTriangleCount];
};

struct TetraSolidTable {
    Vec3 vertices[kTetraVertexCount];
    Triangle triangles[kTetraTriangleCount];
};

extern const HeartSolidTable kHeartSolid;
extern const TetraSolidTable kTetraSolid;

// Sets the counts to 76 and 108, copies the triangles and writes the vertices converted exactly
// to floats into the current arrays; nothing else changes (refreshObject must follow). Returns
// false, changing nothing, when any of the seven arrays is missing or too small for the counts
// (every array normally holds at least one page, which is enough).
bool loadHeartSolid(Mesh& mesh);

// The same for the tetrahedron: 4 vertices and 4 triangles copied unchanged.
bool loadTetraSolid(Mesh& mesh);

}  // namespace ostrevan
