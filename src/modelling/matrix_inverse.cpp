/*
 * Inverts a 3 x 3 frame matrix through its cofactors and multiplies points by such a matrix;
 * dropElement uses the two together to carry dragged vertices back into model space.
 */
#include "modelling/matrix_inverse.h"

namespace ostrevan {

Matrix3 invertMatrix(const Matrix3& matrix) {
    double m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = matrix.r[i][j];
    // cofactor[i][j] of m; the inverse is the transposed cofactor matrix over the determinant.
    double cofactor[3][3];
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            // For i = 0, j = 1 this gives m[1][2] * m[2][0] - m[1][0] * m[2][2], the minor with
            // its minus sign already applied.
            const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            // Cyclic indices give the signed minor directly.
            cofactor[i][j] = m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1];
        }
    }
    const double determinant = m[0][0] * cofactor[0][0] + m[0][1] * cofactor[0][1] + m[0][2] * cofactor[0][2];
    Matrix3 inverse{};
    // A zero determinant yields infinities or NaN here, which dropElement's isfinite test looks
    // for.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) inverse.r[i][j] = static_cast<float>(cofactor[j][i] / determinant);
    return inverse;
}

Vec3 transformPoint(Vec3 p, const Matrix3& m) {
    const float x = (p.x * m.r[0][0] + p.y * m.r[1][0]) + p.z * m.r[2][0];
    const float y = (p.x * m.r[0][1] + p.y * m.r[1][1]) + p.z * m.r[2][1];
    const float z = (p.x * m.r[0][2] + p.y * m.r[1][2]) + p.z * m.r[2][2];
    return {x, y, z};
}

}  // namespace ostrevan
