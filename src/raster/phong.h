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

// The three lights laid out for four-lane evaluation. Built once per frame by makePhongLights.
struct PhongLights {
    __m128 directionX, directionY, directionZ;  // lane i: light i + 1; lane 3 is 0
    __m128 diffuse[kLightCount];   // lanes blue, green, red, fourth, weights taken as unsigned
    __m128 specular[kLightCount];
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
// depth are skipped without lighting.
void phongSpan(int y, const PhongSpanEnd& a, const PhongSpanEnd& b, const Band& band,
               const PhongLights& lights, FrameTarget& target);

}  // namespace ostrevan
