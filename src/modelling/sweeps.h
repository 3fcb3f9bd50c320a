#pragma once
// The objects swept from the profile curve: "r.s." (both segments revolved about the axis),
// "pipe" (a tube along both segments) and "r.sp" (a tube along segment 0, segment 1 revolved).
// Each replaces the Mesh geometry, then centres, scales and prepares it.
#include <cstdint>

#include "modelling/profile.h"
#include "scene/matrices.h"
#include "scene/mesh.h"
#include "scene/vec3.h"

namespace ostrevan {

inline constexpr int kRingCount = 24;
inline constexpr int kRingVertexCount = 24;
inline constexpr int kSegmentBlock = kRingCount * kRingVertexCount;  // 576 scratch vertices per segment

// The mesh sizes the three objects produce, and the arrays "r.s." allocates for all of them.
inline constexpr std::uint32_t kRevolutionVertexCount = 1152, kRevolutionTriangleCount = 2208;
inline constexpr std::uint32_t kPipeVertexCount = 1104, kPipeTriangleCount = 2064;
inline constexpr std::uint32_t kRevolutionPipeVertexCount = 1128, kRevolutionPipeTriangleCount = 2160;
inline constexpr std::uint32_t kSweepAllocationVertices = 1440, kSweepAllocationTriangles = 2304;

// Work storage of the generators and the one value they keep for the frame driver. One
// instance, owned by the App.
struct SweepScratch {
    Vec3 vertices[2 * kSegmentBlock + 2];  // two blocks, plus room for 16-byte loads
    Vec3 centred[kSegmentBlock + 2];       // orientSegment's centred copy of one block
    Triangle triangles[kRevolutionTriangleCount];
    std::uint32_t segmentVertexCount = 0;  // "pipe": 552 per segment; "r.sp": its pipe part, 552
};

// The swept object of a "cur object" state, or none for "file", "hrt" and "tetr".
enum class SweptObject { none, revolution, pipe, revolutionPipe };

// The "cur object" states, in the order the button steps through them.
enum CurrentObjectState : int {
    kObjectFile = 0,            // "file"
    kObjectHeart = 1,           // "hrt"
    kObjectTetrahedron = 2,     // "tetr"
    kObjectRevolution = 3,      // "r.s."
    kObjectPipe = 4,            // "pipe"
    kObjectRevolutionPipe = 5,  // "r.sp"
};

// Maps the "cur object" state (a CurrentObjectState).
SweptObject sweptObjectOf(int curObjectState);

// The rotation by an angle about axis u for row vectors (v' = v * M), given c and s: with
// c = cos, s = sin and a unit u it turns +x towards +y for u = +z. Each entry is formed in double
// from the single-precision inputs and rounded once; the fourth lanes are 0.
Matrix3 axisAngleMatrix(Vec3 u, float c, float s);

// Sine and cosine of ring angle n * (2 pi / 24): the step rounded to single, the product, sine
// and cosine formed in double, each result rounded once.
SinCos ringSinCos(int n);

// Turns scratch.vertices[first .. first + count) about the centre of their bounding box by the
// rotation buildRotation makes of the orientation (first angle in place of angleZ, second of
// angleY, third of angleX). count is 1..576.
void orientSegment(SweepScratch& scratch, int first, int count, const SegmentOrientation& orientation);

// The generators. Each reads curve.profileSamples (drawProfilePanel recomputes them) and the axis
// points, writes the mesh vertices, triangles and counts, and prepares the mesh (centreAndScale,
// face and vertex normals, texture coordinates for the "tex. mapp." state textureMapping). They
// write into the current mesh arrays and return false, changing nothing, when those arrays are
// too small for the object (e.g. after a refused allocation). Coinciding axis points revolve
// about the panel's vertical (0, 1, 0); a tube ring whose two samples coincide takes the tangent
// of the ring before it ((1, 0, 0) for a segment's first ring): every vertex stays finite.
bool buildRevolution(const ProfileEditor& editor, SweepScratch& scratch, Mesh& mesh, int textureMapping);
bool buildPipe(const ProfileEditor& editor, SweepScratch& scratch, Mesh& mesh, int textureMapping);
bool buildRevolutionPipe(const ProfileEditor& editor, SweepScratch& scratch, Mesh& mesh, int textureMapping);

// The vertices the segment box of a frame outlines for segment 0 or 1 of an object, cut to the
// mesh's vertexCount (a mesh that a refused allocation kept, or a patch model shown meanwhile,
// may be smaller than the swept object).
struct VertexRange {
    std::uint32_t first, count;
};
VertexRange segmentVertexRange(SweptObject object, int segment, std::uint32_t segmentVertexCount,
                               std::uint32_t vertexCount);

}  // namespace ostrevan
