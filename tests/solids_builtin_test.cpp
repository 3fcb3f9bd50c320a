/*
 * Loads the built-in heart and tetrahedron into small meshes, refreshes them and checks their
 * counts, size and the direction of their faces. The loaders write into arrays the mesh already
 * has, so a mesh without arrays is refused. Positions after refreshObject are compared within
 * kEstimateError, because the scaling goes through a reciprocal estimate.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "editing_fixture.h"
#include "modelling/solids.h"
#include "scene/preparation.h"

namespace ostrevan {
namespace {

constexpr float kEstimateError = 1.5f / 4096.0f;  // relative error of the reciprocal estimate

struct Extent {
    float low, high;
};

// The member pointer picks the coordinate, so one function serves x, y and z. The search starts
// from vertex 0, so the mesh needs at least one.
Extent extentOf(const Mesh& mesh, float Vec3::*axis) {
    Extent e{mesh.vertices[0].*axis, mesh.vertices[0].*axis};
    for (std::uint32_t i = 1; i < mesh.vertexCount; ++i) {
        e.low = std::min(e.low, mesh.vertices[i].*axis);
        e.high = std::max(e.high, mesh.vertices[i].*axis);
    }
    return e;
}

TEST(BuiltInSolids, TheHeartFillsTheUnitCubeOnXAndFacesOutward) {
    // A four-vertex file object: the heart is written into its page-sized arrays.
    TestMesh m({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{{0, 1, 2}}, {{0, 1, 3}}, {{0, 2, 3}}, {{1, 2, 3}}});
    // Kept so that the check after loading can show the array was filled in place and not
    // replaced.
    Vec3* const vertices = m.mesh.vertices;
    ASSERT_TRUE(loadHeartSolid(m.mesh));
    EXPECT_EQ(m.mesh.vertexCount, 76);
    EXPECT_EQ(m.mesh.triangleCount, 108);
    EXPECT_EQ(m.mesh.vertices, vertices);
    EXPECT_EQ(m.mesh.vertices[38].z, 40.0f);  // the back repeats the front's bulge points at z = 40
    EXPECT_EQ(m.mesh.vertices[75].z, -125.0f);
    // The raw coordinates have to be checked before this call, which centres the solid and divides
    // it by its largest half-extent: y becomes 125 / 165, about 0.758.
    refreshObject(m.mesh, kMappingPlaneXY);

    // The band's ends give the largest half-extent, 165 on x.
    struct Case {
        float Vec3::*axis;
        float half;
    };
    const Case cases[] = {{&Vec3::x, 1.0f}, {&Vec3::y, 125.0f / 165.0f}, {&Vec3::z, 137.5f / 165.0f}};
    for (const Case& c : cases) {
        const Extent e = extentOf(m.mesh, c.axis);
        EXPECT_NEAR(e.high, c.half, c.half * kEstimateError);
        EXPECT_NEAR(e.low, -c.half, c.half * kEstimateError);
    }
    EXPECT_LT(m.mesh.faceNormals[0].z, 0.0f);   // front: towards the viewer
    EXPECT_GT(m.mesh.faceNormals[22].z, 0.0f);  // back
}

TEST(BuiltInSolids, TheTetrahedronIsAlreadyPrepared) {
    TestMesh m({{0, 0, 0}}, {{{0, 0, 0}}});
    ASSERT_TRUE(loadTetraSolid(m.mesh));
    ASSERT_EQ(m.mesh.vertexCount, 4);
    ASSERT_EQ(m.mesh.triangleCount, 4);
    // The solid already spans -1 to 1 on each axis, so refreshing may move its vertices by no more
    // than the estimate's error.
    refreshObject(m.mesh, kMappingPlaneXY);
    const Vec3 want[4] = {{-1, -1, 1}, {1, -1, 1}, {0, 1, 0}, {0, -1, -1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(m.mesh.vertices[i].x, want[i].x, kEstimateError);
        EXPECT_NEAR(m.mesh.vertices[i].y, want[i].y, kEstimateError);
        EXPECT_NEAR(m.mesh.vertices[i].z, want[i].z, kEstimateError);
    }
    // Every face normal points away from the centre (the origin).
    for (int t = 0; t < 4; ++t) {
        const Triangle& tri = m.mesh.triangles[t];
        const Vec3 a = m.mesh.vertices[tri.v[0]];
        const Vec3 n = m.mesh.faceNormals[t];
        // One corner is enough, since every point of a face has the same dot product with its
        // normal. A positive value puts the origin behind the face.
        EXPECT_GT(a.x * n.x + a.y * n.y + a.z * n.z, 0.0f) << "triangle " << t;
    }
}

TEST(BuiltInSolids, AMeshWithoutArraysIsRefused) {
    Mesh empty;
    EXPECT_FALSE(loadHeartSolid(empty));
    EXPECT_FALSE(loadTetraSolid(empty));
    // The counts must stay 0, or later code would walk over vertices that have no storage.
    EXPECT_EQ(empty.vertexCount, 0);
    EXPECT_EQ(empty.triangleCount, 0);
}

}  // namespace
}  // namespace ostrevan
