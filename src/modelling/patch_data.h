#pragma once
// The published Utah tea set as bicubic Bezier patches: per set a patch table (16 control-point
// numbers per patch, row by row, numbered from 1 as published) and the control points.
// Generated once into patch_data.cpp by scripts/gen_teaset.py; never changed at run time.
#include <cstdint>

#include "scene/vec3.h"

namespace ostrevan {

extern const std::uint16_t kTeapotPatches[32][16];
extern const Vec3 kTeapotPoints[306];
extern const std::uint16_t kTeacupPatches[26][16];
extern const Vec3 kTeacupPoints[251];
extern const std::uint16_t kTeaspoonPatches[16][16];
extern const Vec3 kTeaspoonPoints[256];

}  // namespace ostrevan
