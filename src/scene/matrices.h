#pragma once
// Matrices and their use on points: the rotation angles, the rotation built from them and its
// compositions, and the SSE transforms of point arrays. Shared by the frame driver, the shadow
// pass and the modelling tools; each result is rounded once as stated, so the frames and the
// modelled vertices agree to the bit.
#include <cstdint>

#include "scene/vec3.h"

namespace ostrevan {

// A 3 x 3 row-major matrix; each row carries a fourth lane (0) so it loads as one 16-byte vector.
struct Matrix3 {
    float r[3][4];
};

// Four rows of four floats; only the first three lanes of each row count, the fourth row is added.
struct Matrix4 {
    float r[4][4];
};

// The angle step: 2 pi / 256 rounded down to single precision (bits 0x3cc90fda).
float angleStep();

struct SinCos {
    float sin, cos;
};

// Sine and cosine of angle * angleStep(), formed and evaluated in double, each rounded once.
SinCos angleSinCos(std::uint32_t angle);

// The rotation Rz * Ry * Rx for points transformed as row vectors; each element is computed in
// double from the given single-precision values and rounded once.
Matrix3 buildRotation(float sinX, float cosX, float sinY, float cosY, float sinZ, float cosZ);

// rotation times orbit (points as row vectors: first rotation, then orbit), each element summed
// in double and rounded once.
Matrix3 composeRotation(const Matrix3& rotation, const double orbit[3][3]);

// Multiplies each of the nine elements by factor, each product rounded once.
void scaleMatrix(Matrix3& matrix, float factor);

// destination[i] = (x * r0 + y * r1) + z * r2 in single precision, for count >= 1 points.
// source is read with 16-byte loads, so it needs 4 spare bytes after its last element.
// source and destination are separate arrays; exactly 12 bytes are written per point.
void transformPoints(const Vec3* source, Vec3* destination, int count, const Matrix3& matrix);

// destination[i] = ((x * r0 + y * r1) + z * r2) + r3, likewise.
void transformPointsAffine(const Vec3* source, Vec3* destination, int count, const Matrix4& matrix);

}  // namespace ostrevan
