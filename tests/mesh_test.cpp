/*
 * Checks how allocateMeshArrays sizes, places, keeps and refuses the arrays of a mesh, working
 * from the two counts set on the mesh beforehand. With false as second argument it makes the whole
 * set; with true it keeps vertices and triangles and renews the derived arrays. Byte counts and
 * page-rounded capacity are checked separately.
 */
#include "scene/mesh.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/pages.h"

namespace ostrevan {
namespace {

TEST(MeshArrays, SizesFollowCountsWithSpareRoomInWholeZeroedPages) {
    Mesh mesh;
    mesh.vertexCount = 1000;
    mesh.triangleCount = 700;
    ASSERT_TRUE(allocateMeshArrays(mesh, false));
    EXPECT_EQ(mesh.vertices.bytes(), 1000u * 12 + 20);
    EXPECT_EQ(mesh.screenVertices.bytes(), 1000u * 12 + 20);
    EXPECT_EQ(mesh.textureCoords.bytes(), 1000u * 4 + 20);
    EXPECT_EQ(mesh.vertexNormals.bytes(), 1000u * 12 + 20);
    EXPECT_EQ(mesh.rotatedNormals.bytes(), 1000u * 12 + 20);
    EXPECT_EQ(mesh.triangles.bytes(), 700u * 12);
    EXPECT_EQ(mesh.faceNormals.bytes(), 700u * 12 + 20);
    // 1000 vertices need 12020 bytes, rounded up to 12288, so 268 spare bytes follow the counted
    // ones.
    EXPECT_EQ(meshArrayCapacity(mesh.vertices.bytes()), 12288u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(mesh.vertices.data()) % kPageSize, 0u);
    // The spare bytes after the last vertex are there and zero.
    const auto* raw = reinterpret_cast<const std::uint8_t*>(mesh.vertices.data());
    for (std::uint32_t i = 0; i < meshArrayCapacity(mesh.vertices.bytes()); ++i) ASSERT_EQ(raw[i], 0);
    releaseMeshArrays(mesh, false);
    EXPECT_EQ(mesh.vertices, nullptr);
    EXPECT_EQ(mesh.textureCoords, nullptr);
}

TEST(MeshArrays, TinyMeshStillHoldsAPageAndKeepGeometryRenewsOnlyDerivedArrays) {
    Mesh mesh;
    mesh.vertexCount = 4;
    mesh.triangleCount = 4;
    ASSERT_TRUE(allocateMeshArrays(mesh, false));
    // The built-in heart solid (76 vertices, 108 triangles) fits the minimum page.
    EXPECT_GE(meshArrayCapacity(mesh.vertices.bytes()), 76u * 12 + 20);
    // Four triangles account for only 48 bytes; the 1296 wanted here come from the rounding.
    EXPECT_GE(meshArrayCapacity(mesh.triangles.bytes()), 108u * 12);
    mesh.vertices[0] = {1, 2, 3};
    Vec3* keptVertices = mesh.vertices;
    Triangle* keptTriangles = mesh.triangles;
    mesh.vertexNormals[0] = {9, 9, 9};
    // Raising the count does not enlarge the kept arrays: vertices still has the room made for 4,
    // so only its first element is read below.
    mesh.vertexCount = 2000;
    ASSERT_TRUE(allocateMeshArrays(mesh, true));
    EXPECT_EQ(mesh.vertices, keptVertices);
    EXPECT_EQ(mesh.triangles, keptTriangles);
    EXPECT_EQ(mesh.vertices[0].x, 1.0f);
    EXPECT_EQ(mesh.vertexNormals.bytes(), 2000u * 12 + 20);
    EXPECT_EQ(mesh.vertexNormals[0].x, 0.0f);  // fresh, nothing copied
}

TEST(MeshArrays, ZeroCountIsRefusedAndLeavesTheMeshAlone) {
    Mesh mesh;
    mesh.vertexCount = 3;
    mesh.triangleCount = 1;
    ASSERT_TRUE(allocateMeshArrays(mesh, false));
    Vec3* before = mesh.vertices;
    // The mesh already owns arrays here, so the refusal has to come before anything is released.
    mesh.triangleCount = 0;
    EXPECT_FALSE(allocateMeshArrays(mesh, false));
    EXPECT_EQ(mesh.vertices, before);
    EXPECT_NE(mesh.faceNormals, nullptr);
}

}  // namespace
}  // namespace ostrevan
