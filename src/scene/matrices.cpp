/*
 * Builds rotation matrices and applies them to arrays of points with SSE. Matrix elements are
 * worked out in double and rounded to float at the end, while points are transformed wholly in
 * single precision. Both point transforms go through rotatePoint, so they evaluate the rotation in
 * the same order, and through storeVec3, which drops the fourth lane.
 */
#include "scene/matrices.h"

#include <xmmintrin.h>

#include <bit>
#include <cmath>

namespace ostrevan {

float angleStep() { return std::bit_cast<float>(0x3cc90fdau); }

SinCos angleSinCos(std::uint32_t angle) {
    // The angle is not reduced to one turn. As the step is rounded down, angle 64 falls just short
    // of a quarter turn and its cosine is a tiny positive number, not 0.
    const double theta = static_cast<double>(angleStep()) * static_cast<double>(angle);
    return {static_cast<float>(std::sin(theta)), static_cast<float>(std::cos(theta))};
}

Matrix3 buildRotation(float sinX, float cosX, float sinY, float cosY, float sinZ, float cosZ) {
    const double sx = sinX, cx = cosX, sy = sinY, cy = cosY, sz = sinZ, cz = cosZ;
    // Row i is where axis i ends up. With sinZ = 1, cosZ = 0 and no other turn, row 0 is (0, 1,
    // 0), so the point (1, 0, 0) goes to (0, 1, 0).
    const double e[3][3] = {
        {cy * cz, cy * sz, -sy},
        {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, cy * sx},
        {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy},
    };
    // The zero fill sets the fourth lanes, which the loops don't write.
    Matrix3 m{};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) m.r[row][col] = static_cast<float>(e[row][col]);
    return m;
}

Matrix3 composeRotation(const Matrix3& rotation, const double orbit[3][3]) {
    Matrix3 m{};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += double{rotation.r[row][k]} * orbit[k][column];
            m.r[row][column] = static_cast<float>(sum);
        }
    return m;
}

void scaleMatrix(Matrix3& matrix, float factor) {
    for (auto& row : matrix.r)
        for (int col = 0; col < 3; ++col) row[col] *= factor;
}

namespace {

// Stores the low three lanes of v as one Vec3 (12 bytes, nothing beyond).
inline void storeVec3(Vec3* destination, __m128 v) {
    // Writes x and y, then z brought down from lane 2. A full 16-byte store would overwrite the
    // next point's x or run past the array.
    _mm_storel_pi(reinterpret_cast<__m64*>(destination), v);
    _mm_store_ss(&destination->z, _mm_movehl_ps(v, v));
}

inline __m128 rotatePoint(const Vec3* point, __m128 r0, __m128 r1, __m128 r2) {
    const __m128 p = _mm_loadu_ps(&point->x);  // x, y, z and the next word (spare room)
    const __m128 x = _mm_shuffle_ps(p, p, 0x00);
    const __m128 y = _mm_shuffle_ps(p, p, 0x55);
    const __m128 z = _mm_shuffle_ps(p, p, 0xaa);
    // Keep this grouping: float addition is not associative, so another order could change the
    // last bit.
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, r0), _mm_mul_ps(y, r1)), _mm_mul_ps(z, r2));
}

}  // namespace

void transformPoints(const Vec3* source, Vec3* destination, int count, const Matrix3& matrix) {
    const __m128 r0 = _mm_loadu_ps(matrix.r[0]);
    const __m128 r1 = _mm_loadu_ps(matrix.r[1]);
    const __m128 r2 = _mm_loadu_ps(matrix.r[2]);
    for (int i = 0; i < count; ++i) storeVec3(destination + i, rotatePoint(source + i, r0, r1, r2));
}

void transformPointsAffine(const Vec3* source, Vec3* destination, int count, const Matrix4& matrix) {
    const __m128 r0 = _mm_loadu_ps(matrix.r[0]);
    const __m128 r1 = _mm_loadu_ps(matrix.r[1]);
    const __m128 r2 = _mm_loadu_ps(matrix.r[2]);
    // Added after the rotation sum; its fourth lane may hold anything.
    const __m128 r3 = _mm_loadu_ps(matrix.r[3]);
    for (int i = 0; i < count; ++i)
        storeVec3(destination + i, _mm_add_ps(rotatePoint(source + i, r0, r1, r2), r3));
}

}  // namespace ostrevan
