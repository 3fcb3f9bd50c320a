#pragma once
// Preparation of the current mesh into the form the renderer expects: centred on the origin and
// scaled into the cube -1..1, a unit normal per triangle and per vertex, a texel coordinate per
// vertex.
#include <cstdint>

#include "scene/mesh.h"
#include "scene/vec3.h"

namespace ostrevan {

class WorkerPool;

// The states of "tex. mapp.", in button order.
inline constexpr int kMappingPlaneXY = 0;   // "p.xy"
inline constexpr int kMappingPlaneXZ = 1;   // "p.xz"
inline constexpr int kMappingPlaneYZ = 2;   // "p.yz"
inline constexpr int kMappingSphere = 3;    // "sph."

// What centreAndScale did: positions became (position - centre) * scale.
struct CentreScale {
    float centre[3] = {0, 0, 0};
    float scale = 1;
};

// Moves the bounding box centre of positions[0..count) to the origin and scales by the reciprocal
// estimate of the largest centred coordinate, so that the largest half-extent becomes 1 within
// 1.5 * 2^-12. When all positions coincide (or the half-extent is too small for the estimate to
// be finite) they are only centred, which leaves them all at the origin.
//
// Each routine here shares its work among the participants of `pool` when one is given, with
// results identical to those of one thread (the vertex normals keep their order of summation).
CentreScale centreAndScale(Vec3* positions, std::uint32_t count, WorkerPool* pool = nullptr);

// faceNormals[t] = unit normal of triangle t, facing the side from which a, b, c run
// counter-clockwise. Triangle indices must be below vertexCount. A triangle of zero area gets
// (0, 0, 0).
void computeFaceNormals(Mesh& mesh, WorkerPool* pool = nullptr);

// vertexNormals[i] = normalised mean of the face normals of the triangles that name vertex i
// (each triangle once), summed in ascending triangle order. A vertex whose face normals cancel or
// vanish takes the face normal of its first triangle (in that order) that has one; a vertex that
// no triangle uses, or whose triangles all have zero area, gets (0, 0, 0).
void computeVertexNormals(Mesh& mesh, WorkerPool* pool = nullptr);

// textureCoords[i] from vertices[i] for a "tex. mapp." state 0..3 (kMapping*): planar mappings
// give min(511, value * 256 + 256), so 0..511 for positions in -1..1, the sphere 128..384;
// rounded to nearest, ties to even, and kept as 16-bit values. Any other state leaves the array
// unchanged.
void computeTextureCoords(Mesh& mesh, int textureMapping, WorkerPool* pool = nullptr);

// The after-change refresh: centreAndScale on the vertices (folded into the mesh's placement),
// then face normals, vertex normals and texture coordinates, in that order.
void refreshObject(Mesh& mesh, int textureMapping, WorkerPool* pool = nullptr);

}  // namespace ostrevan
