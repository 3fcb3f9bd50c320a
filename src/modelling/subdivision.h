#pragma once
// "do triang.": 1-to-4 splitting of the triangles drawn with a corner inside the texture area,
// worked on the positions of the last frame and turned back by the inverse rotation.
#include <cstdint>

#include "modelling/texture_area.h"
#include "render/perspective.h"
#include "scene/matrices.h"
#include "scene/mesh.h"
#include "scene/mesh_look.h"
#include "scene/vec3.h"

namespace ostrevan {

// Both counts must be at most this for a subdivision.
inline constexpr std::uint32_t kSubdivisionLimit = 16000;

// The "t&d wh|pos" states in button order: "posi" limits subdivision and displacement to the
// side facing the viewer.
enum DisplacementScope : int { kScopeWhole = 0, kScopeFacing = 1 };

enum class SubdivisionResult {
    Subdivided,  // the mesh is replaced; run refreshObject next
    OverLimit,   // a count is above kSubdivisionLimit: nothing happened
    NothingSelected,  // no triangle has a selected corner: nothing happened
    Refused,     // the system refused memory: the mesh is exactly as before
};

// One corner of a triangle at screen position `screen` with rotated normal `normal`: with
// facingOnly, it fails unless the sign bit of normal.z is set; it passes when
// min(x0, x1) <= x < max(x0, x1) and min(y0, y1) <= y < max(y0, y1).
bool cornerSelected(Vec3 screen, Vec3 normal, const TextureArea& area, bool facingOnly);

// Splits every triangle with a corner (tested a, b, c) selected by cornerSelected on the
// last frame's screenVertices and rotatedNormals into (m_ca, a, m_ab), (m_bc, m_ab, b),
// (m_ca, m_ab, m_bc), (m_bc, c, m_ca); other triangles are copied unchanged, all in order. Each
// edge gets one midpoint, numbered from vertexCount upwards in order of first use. All
// positions (the old ones included) become screenVertices, taken back to the orthographic view
// of `view`, times the inverse of rotationMatrix. The vertex and triangle arrays are replaced
// and the five derived arrays renewed, zero-filled, for the new counts; normals and texture coordinates are for the
// refreshObject that must follow. The look's arrays follow: a midpoint takes the mean of its
// edge's vertex colours (per channel, rounded down) and texture coordinates, each of the four
// triangles the material of the one it splits. Needs vertexCount and triangleCount at most 16000.
// When no triangle has a selected corner the mesh and the look stay exactly as they are
// (NothingSelected).
SubdivisionResult subdivideMesh(Mesh& mesh, MeshLook& look, const TextureArea& area, const Matrix3& rotationMatrix,
                                bool facingOnly, const PerspectiveView& view = {});

}  // namespace ostrevan
