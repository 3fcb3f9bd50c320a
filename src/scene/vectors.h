#pragma once
// Vector operations on Vec3, in single precision with the additions in the order written (the
// cross product alone works at double precision and rounds each component once).
#include "scene/estimates.h"
#include "scene/vec3.h"

namespace ostrevan {

inline Vec3 vec3Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// a x b. The products of two floats are exact in double, so each component is the exact
// difference rounded to double, then once to float.
inline Vec3 vec3Cross(Vec3 a, Vec3 b) {
    const double ax = a.x, ay = a.y, az = a.z, bx = b.x, by = b.y, bz = b.z;
    return {static_cast<float>(ay * bz - az * by), static_cast<float>(az * bx - ax * bz),
            static_cast<float>(ax * by - ay * bx)};
}

inline float vec3Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Scales v in place by the reciprocal-square-root estimate of its squared length (not an exact
// 1/sqrt). A zero vector becomes non-finite, as the estimate of 0 is infinity.
inline void vec3Normalize(Vec3& v) {
    const float r = rsqrtEstimate(v.x * v.x + v.y * v.y + v.z * v.z);
    v.x *= r;
    v.y *= r;
    v.z *= r;
}

}  // namespace ostrevan
