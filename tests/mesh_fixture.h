#pragma once
// A mesh owned by a test: all seven arrays allocated for the given vertices and triangles (or
// none, for a mesh that a routine under test fills), released with it; what a mesh holds, to
// compare; and page arrays made from a test's own values.
#include <gtest/gtest.h>

#include <algorithm>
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

    std::vector<Vec3> vertices() const { return {mesh.vertices.data(), mesh.vertices + mesh.vertexCount}; }
    std::vector<Triangle> triangles() const { return {mesh.triangles.data(), mesh.triangles + mesh.triangleCount}; }
};

// A mesh's counts and the addresses of its arrays: what stays the same when a call leaves the
// mesh as it was.
struct MeshView {
    std::uint32_t vertexCount, triangleCount;
    const Vec3* vertices;
    const Triangle* triangles;
    const Vec3* faceNormals;
    const TexCoord* textureCoords;
};

inline MeshView viewOf(const Mesh& mesh) {
    return {mesh.vertexCount, mesh.triangleCount, mesh.vertices, mesh.triangles, mesh.faceNormals,
            mesh.textureCoords};
}

// A page array holding a copy of `values` and the spare room of a mesh array after them, for a
// mesh whose arrays a test writes itself.
template <class T>
PageArray<T> pageArrayOf(const std::vector<T>& values) {
    PageArray<T> array(values.size() * sizeof(T) + kVectorSpare);
    EXPECT_TRUE(array);
    if (array) std::ranges::copy(values, array.data());
    return array;
}

}  // namespace ostrevan
