#pragma once
// Turning frame positions back into model space: the inverse of a frame matrix and the
// row-vector product that the frame driver's transform uses.
#include "scene/matrices.h"
#include "scene/vec3.h"

namespace ostrevan {

// The inverse of `matrix` (the fourth lanes ignored, set to 0 in the result): the adjugate
// divided by the determinant, both formed in double, each element rounded once to single. The
// frame matrices are rotations, optionally scaled by zoom, so the determinant is never 0.
Matrix3 invertMatrix(const Matrix3& matrix);

// One point transformed as transformPoints does: (x * r0 + y * r1) + z * r2, single precision,
// additions in that order.
Vec3 transformPoint(Vec3 point, const Matrix3& matrix);

}  // namespace ostrevan
