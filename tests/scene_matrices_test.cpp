/*
 * Pins down the rotation matrix and the point transforms closely enough that a change in rounding
 * shows. Angles go through angleSinCos into buildRotation, and the resulting matrix is applied to
 * small point arrays. Points act as row vectors, so an input's x, y and z weight rows 0, 1 and 2.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "scene/matrices.h"

namespace ostrevan {
namespace {

TEST(Matrices, AngleStepAndQuarterTurnAboutY) {
    // One unit in the last place below the float nearest to 2π/256, so a freshly rounded quotient
    // would fail.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(angleStep()), 0x3cc90fdau);
    const SinCos zero = angleSinCos(0);
    const SinCos y = angleSinCos(64);
    Matrix3 m = buildRotation(zero.sin, zero.cos, y.sin, y.cos, zero.sin, zero.cos);
    scaleMatrix(m, 462.0f);
    std::vector<Vec3> source(2, Vec3{0, 0, 0}), destination(2);
    // A unit x picks out row 0 alone, here scaled by 462.
    source[0] = {1, 0, 0};
    transformPoints(source.data(), destination.data(), 1, m);
    EXPECT_NEAR(destination[0].x, 0.0f, 1e-3f);
    EXPECT_EQ(destination[0].y, 0.0f);
    EXPECT_NEAR(destination[0].z, -462.0f, 1e-3f);
}

TEST(Matrices, TransformKeepsTheAdditionOrderAndWritesTwelveBytes) {
    const SinCos a = angleSinCos(17), b = angleSinCos(200), c = angleSinCos(93);
    const Matrix3 m = buildRotation(a.sin, a.cos, b.sin, b.cos, c.sin, c.cos);
    // Each element is the double-precision product rounded once.
    EXPECT_EQ(m.r[1][0], static_cast<float>(double(a.sin) * double(b.sin) * double(c.cos) -
                                            double(a.cos) * double(c.sin)));
    std::vector<Vec3> source = {{1.5f, -2.25f, 3.125f}, {0.1f, 0.2f, 0.3f}, {0, 0, 0}};
    // The 7s are sentinels: a four-float store for the second point would spill into
    // destination[2].x.
    std::vector<Vec3> destination(3, Vec3{7, 7, 7});
    transformPoints(source.data(), destination.data(), 2, m);
    // Float addition is not associative, so exact equality holds only if x and y are summed before
    // z.
    for (int i = 0; i < 2; ++i) {
        const Vec3 p = source[i];
        EXPECT_EQ(destination[i].x, (p.x * m.r[0][0] + p.y * m.r[1][0]) + p.z * m.r[2][0]);
        EXPECT_EQ(destination[i].y, (p.x * m.r[0][1] + p.y * m.r[1][1]) + p.z * m.r[2][1]);
        EXPECT_EQ(destination[i].z, (p.x * m.r[0][2] + p.y * m.r[1][2]) + p.z * m.r[2][2]);
    }
    EXPECT_EQ(destination[2].x, 7.0f);  // nothing written past the count

    Matrix4 affine{};
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col) affine.r[r][col] = m.r[r][col];
    // Row 3 is the translation, added after the rotated sum.
    affine.r[3][0] = 10;
    affine.r[3][1] = -20;
    affine.r[3][2] = 0.5f;
    transformPointsAffine(source.data(), destination.data(), 1, affine);
    const Vec3 p = source[0];
    EXPECT_EQ(destination[0].y, ((p.x * m.r[0][1] + p.y * m.r[1][1]) + p.z * m.r[2][1]) + -20.0f);
}

}  // namespace
}  // namespace ostrevan
