#pragma once
// Arbitrary bytes through an object reader as the program loads an object: count, allocate,
// read (or take the imported geometry), then the preparation. An accepted object must come out with finite positions and normals.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "scene/object_file.h"
#include "scene/preparation.h"

namespace ostrevan {

inline bool finiteVec3(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Builds the Mesh from an image as the program does and checks the prepared object.
inline void fuzzBuiltImage(const ObjectImage& image) {
    Mesh mesh;
    if (!buildMeshFromImage(image, mesh)) return;
    refreshObject(mesh, kMappingSphere);
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i)
        if (!finiteVec3(mesh.vertices[i]) || !finiteVec3(mesh.vertexNormals[i])) std::abort();
    for (std::uint32_t t = 0; t < mesh.triangleCount; ++t)
        if (!finiteVec3(mesh.faceNormals[t])) std::abort();
}

inline void fuzzObjectImage(const std::uint8_t* data, std::size_t size, int kind) {
    ObjectImage image;
    image.bytes.assign(data, data + size);
    image.size = static_cast<std::uint32_t>(size);
    image.kind = kind;
    fuzzBuiltImage(image);
}

}  // namespace ostrevan
