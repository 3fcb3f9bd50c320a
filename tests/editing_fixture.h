#pragma once
// A small mesh with all seven arrays and a 64 x 48 viewport with its frame and pick buffers,
// shared by the editing, subdivision and solid tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "modelling/pick_buffer.h"
#include "render/viewport.h"
#include "scene/mesh.h"

namespace ostrevan {

struct TestMesh {
    Mesh mesh;
    TestMesh(const std::vector<Vec3>& vertices, const std::vector<Triangle>& triangles) {
        mesh.vertexCount = static_cast<std::uint16_t>(vertices.size());
        mesh.triangleCount = static_cast<std::uint16_t>(triangles.size());
        EXPECT_TRUE(allocateMeshArrays(mesh, false));
        for (std::size_t i = 0; i < vertices.size(); ++i) mesh.vertices[i] = vertices[i];
        for (std::size_t t = 0; t < triangles.size(); ++t) mesh.triangles[t] = triangles[t];
    }
    TestMesh(const TestMesh&) = delete;
    TestMesh& operator=(const TestMesh&) = delete;
    ~TestMesh() { releaseMeshArrays(mesh, false); }
};

struct TestScreen {
    Viewport viewport = *makeViewport(464, 148);  // VW 64, VH 48, centre (32, 24)
    std::vector<std::uint32_t> frame = std::vector<std::uint32_t>(64 * 48, 0);
    std::vector<std::uint8_t> pickBytes = std::vector<std::uint8_t>(64 * 48 * kPickBytesPerPixel, 0);
    PickBuffer pick{pickBytes.data(), 64, 48};
    std::uint32_t pixel(int x, int y) const { return frame[static_cast<std::size_t>(y) * 64 + x]; }
};

}  // namespace ostrevan
