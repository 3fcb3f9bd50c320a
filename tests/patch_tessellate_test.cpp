/*
 * Compares tessellatePatch with a plain scalar evaluation of the bicubic Bezier formula, bit for
 * bit, over every patch of the three sets. Further tests pin down the grid's ends, which depend on
 * the estimated step, and the order of the triangles. The grid has 9 by 9 points, and vertex 9a +
 * b belongs to step a of u and step b of v.
 */
#include "modelling/patch_tessellate.h"

#include <gtest/gtest.h>

#include <cstring>

#include "modelling/patch_model.h"
#include "scene/estimates.h"

namespace ostrevan {
namespace {

// The grid point straight from the formula, one scalar operation at a time.
Vec3 gridPoint(const Vec3 c[16], float u, float v) {
    const float w = 1.0f - u;
    // The brackets fix the order of rounding; regrouping a product or sum could change the last
    // bit and break the exact comparison. At u = 0 the weights are 1, 0, 0, 0.
    const float bu[4] = {(w * w) * w, ((w * w) * 3.0f) * u, (3.0f * w) * (u * u), (u * u) * u};
    const float wv = 1.0f - v;
    const float t = (wv * v) * 3.0f;
    const float bv[4] = {(wv * wv) * wv, t * wv, t * v, (v * v) * v};
    float out[3];
    for (int axis = 0; axis < 3; ++axis) {
        float r[4];
        for (int i = 0; i < 4; ++i) {
            const auto C = [&](int j) {
                const Vec3& p = c[4 * i + j];
                return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
            };
            // u first blends the four columns of row i into one value; v then blends the four row
            // values.
            r[i] = (bu[0] * C(0) + bu[1] * C(1)) + (bu[2] * C(2) + bu[3] * C(3));
        }
        out[axis] = (bv[0] * r[0] + bv[1] * r[1]) + (bv[2] * r[2] + bv[3] * r[3]);
    }
    return {out[0], out[1], out[2]};
}

// Stricter than ==, which would accept -0 for +0.
bool sameBits(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof(Vec3)) == 0; }

TEST(PatchTessellate, EveryGridPointOfEveryTeaSetPatchMatchesTheFormulaBitForBit) {
    PatchSets sets;
    initPatchSets(sets);
    makePatchTablesZeroBased(sets);
    const float step = rcpEstimate(8.0f);
    for (const PatchModel& model : sets.models) {
        for (int p = 0; p < model.patchCount; ++p) {
            Vec3 c[16];
            for (int k = 0; k < 16; ++k) c[k] = model.points[model.patches[p][k]];
            Vec3 vertices[81];
            Triangle triangles[128];
            const TessellationResult r = tessellatePatch(c, vertices, triangles);
            ASSERT_EQ(r.vertexCount, 81);
            ASSERT_EQ(r.triangleCount, 128);
            ASSERT_EQ(r.vertexEnd, vertices + 81);
            ASSERT_EQ(r.triangleEnd, triangles + 128);
            float u = 0.0f;
            // u and v grow by repeated addition, because a * step can round differently from the
            // running sum.
            for (int a = 0; a < 9; ++a, u += step) {
                float v = 0.0f;
                for (int b = 0; b < 9; ++b, v += step)
                    ASSERT_TRUE(sameBits(vertices[9 * a + b], gridPoint(c, u, v)))
                        << "patch " << p << " a " << a << " b " << b;
            }
        }
    }
}

TEST(PatchTessellate, GridStartsOnTheFirstControlPointAndEndsWhereTheStepLeadsIt) {
    Vec3 c[16];
    // x equals the column and y the row, so a coordinate of a vertex shows directly how far u or v
    // has come.
    for (int k = 0; k < 16; ++k) c[k] = {float(k % 4), float(k / 4), float(k * k) * 0.25f};
    Vec3 vertices[81];
    Triangle triangles[128];
    tessellatePatch(c, vertices, triangles);
    EXPECT_TRUE(sameBits(vertices[0], c[0]));
    // u runs along the columns j, v along the rows i: vertex 9a + b with b = 0 stays on row 0.
    EXPECT_EQ(vertices[9 * 4].y, 0.0f);
    EXPECT_EQ(vertices[4].x, 0.0f);
    const float step = rcpEstimate(8.0f);
    if (step == 0.125f) {
        // Eight steps of exactly 1/8 reach 1, where only the last control point has any weight.
        EXPECT_TRUE(sameBits(vertices[80], c[15]));
    } else if (step == 0.124969482421875f) {
        // Eight additions of the step end at 0.999755859375: the far corner stops short.
        float u = 0.0f;
        for (int i = 0; i < 8; ++i) u += step;
        EXPECT_EQ(u, 0.999755859375f);
        // Evenly spaced columns make x equal to 3u, here about 2.9993.
        EXPECT_LT(vertices[80].x, 3.0f);
        EXPECT_LT(vertices[80].y, 3.0f);
    }
}

TEST(PatchTessellate, CellsGiveTwoTrianglesInRowOrder) {
    // Corner numbers do not depend on positions, so control points that are all zero will do.
    Vec3 c[16] = {};
    Vec3 vertices[81];
    Triangle triangles[128];
    tessellatePatch(c, vertices, triangles);
    struct Case {
        int index;
        std::uint32_t a, b, c;
    };
    // Cell (a, b) owns triangles 16a + 2b and the next one. With n = 9a + b they are (n, n + 9, n
    // + 1) and (n + 9, n + 10, n + 1), wound the same way; cell (7, 7) has n = 70 and gives 126
    // and 127.
    const Case cases[] = {{0, 0, 9, 1},   {1, 9, 10, 1},  {2, 1, 10, 2},
                          {16, 9, 18, 10}, {126, 70, 79, 71}, {127, 79, 80, 71}};
    for (const Case& k : cases) {
        EXPECT_EQ(triangles[k.index].v[0], k.a) << k.index;
        EXPECT_EQ(triangles[k.index].v[1], k.b) << k.index;
        EXPECT_EQ(triangles[k.index].v[2], k.c) << k.index;
    }
}

}  // namespace
}  // namespace ostrevan
