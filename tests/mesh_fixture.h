#pragma once
// A mesh owned by a test: all seven arrays allocated for the given vertices and triangles (or
// none, for a mesh that a routine under test fills), released at the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "scene/mesh.h"

namespace ostrevan {

struct TestMesh {
    Mesh mesh;
    TestMesh() = default;
    TestMesh(const std::vector<Vec3>& vertices, const std::vector<Triangle>& triangles) {
        mesh.vertexCount = static_cast<std::uint32_t>(vertices.size());
        mesh.triangleCount = static_cast<std::uint32_t>(triangles.size());
        EXPECT_TRUE(allocateMeshArrays(mesh, false));
        for (std::size_t i = 0; i < vertices.size(); ++i) mesh.vertices[i] = vertices[i];
        for (std::size_t t = 0; t < triangles.size(); ++t) mesh.triangles[t] = triangles[t];
    }
    TestMesh(const TestMesh&) = delete;
    TestMesh& operator=(const TestMesh&) = delete;
    ~TestMesh() { releaseMeshArrays(mesh, false); }

    std::vector<Vec3> vertices() const { return {mesh.vertices, mesh.vertices + mesh.vertexCount}; }
    std::vector<Triangle> triangles() const { return {mesh.triangles, mesh.triangles + mesh.triangleCount}; }
};

}  // namespace ostrevan
