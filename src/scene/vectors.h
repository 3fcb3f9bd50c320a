#pragma once
// Vector operations on Vec3, in single precision with the additions in the order written.
#include "scene/estimates.h"
#include "scene/vec3.h"

namespace ostrevan {

inline Vec3 vec3Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

inline Vec3 vec3Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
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
