#pragma once
// The frame driver's numeric routines, reused by the shadow pass and the swept-object generators.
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

// Sets count 32-bit words at destination (any word address) to value: blocks of 16 words with
// four 16-byte stores, then the rest singly.
void fillWords(std::uint32_t* destination, std::uint32_t count, std::uint32_t value);

// The motion-blur fade of a width x height frame, `passes` times: row 0 cleared, rows 1 to
// height - 4 blurred and darkened by one unit per byte, row height - 3 cleared.
void fadeFrame(std::uint32_t* frame, int width, int height, int passes);

}  // namespace ostrevan
