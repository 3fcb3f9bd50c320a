#pragma once
// The Phong triangle: corner normals interpolated across the triangle, renormalised at every
// pixel and lit by the three lights, with the float depth buffer.
#include <xmmintrin.h>

#include "raster/frame_target.h"
#include "raster/raster_inputs.h"
#include "shading/light.h"

namespace ostrevan {

struct PhongVertex {
    ScreenPoint point;
    float depth;
    __m128 normal;  // rotated normal x, y, z and 0
};

// One light value repeated in eight lanes, so that a pixel loop of any width up to eight loads it
// as a whole vector.
struct PhongSplat {
    alignas(32) float v[8];
};

// The three lights laid out for the pixel loops. Built once per frame by makePhongLights.
struct PhongLights {
    // For the scalar loop, one light per lane (lane 3 is 0) or one channel per lane (blue, green,
    // red, fourth; weights taken as unsigned).
    __m128 directionX, directionY, directionZ;
    __m128 diffuse[kLightCount];
    __m128 specular[kLightCount];
    // For the vector loops, with one pixel per lane: each value in every lane.
    PhongSplat directionSplat[kLightCount][3];  // x, y, z
    PhongSplat diffuseSplat[kLightCount][4];    // blue, green, red, fourth
    PhongSplat specularSplat[kLightCount][4];
    bool fourthLit;  // some light has a fourth diffuse or specular weight
};

// Reads the directions (already normalised) and the diffuse and specular weights of the lights.
PhongLights makePhongLights(const Light lights[kLightCount]);

// One end of a Phong span: x in whole pixels, the depth and the normal (fourth lane 0).
struct PhongSpanEnd {
    int x;
    float depth;
    __m128 normal;
};

// Fills the triangle (corners in any order) inside the band: rows top <= y < bottom and columns
// left <= x < right, which must lie inside the target. Skipped when the triangle's bounding box
// (rows min y .. max y - 1, columns min x .. max x - 1) does not meet the band.
void fillPhongTriangle(const PhongVertex vertices[3], const Band& band, const PhongLights& lights,
                       FrameTarget& target);

// One row of a Phong triangle clipped to the band. Pixels whose depth is not below the stored
// depth are skipped without lighting (in the vector loops, whole groups of them).
void phongSpan(int y, const PhongSpanEnd& a, const PhongSpanEnd& b, const Band& band,
               const PhongLights& lights, FrameTarget& target);

}  // namespace ostrevan
