// Arbitrary bytes through the ASC reader as the program loads an object: count, allocate, read,
// then the preparation. An accepted object must come out with finite positions and normals.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "scene/object_file.h"
#include "scene/preparation.h"

namespace {

bool finite(ostrevan::Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ostrevan;
    ObjectImage image;
    image.bytes.assign(data, data + size);
    image.size = static_cast<std::uint32_t>(size);
    image.kind = kObjectKindAsc;
    Mesh mesh;
    if (!buildMeshFromImage(image, mesh)) return 0;
    refreshObject(mesh, kMappingSphere);
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i)
        if (!finite(mesh.vertices[i]) || !finite(mesh.vertexNormals[i])) std::abort();
    for (std::uint32_t t = 0; t < mesh.triangleCount; ++t)
        if (!finite(mesh.faceNormals[t])) std::abort();
    releaseMeshArrays(mesh, false);
    return 0;
}
