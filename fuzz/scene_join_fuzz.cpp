// Any scene the importer could hand over (see scene_bytes.h) through joinScene, then into the
// Mesh and the preparation. A refusal must give a reason; an accepted object must hold only
// vertices its triangles name and prepare into finite positions and normals. (The library's
// parsers themselves run in a worker process in the program, so that their faults stay there.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "object_fuzz.h"
#include "scene/mesh_import.h"
#include "scene_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ostrevan;
    const auto scene = scene_bytes::sceneFromBytes(data, size);
    MeshGeometry geometry;
    std::string reason;
    if (!joinScene(*scene, geometry, reason)) {
        if (reason.empty() || !geometry.vertices.empty()) std::abort();
        return 0;
    }
    std::vector<bool> named(geometry.vertices.size());
    for (const Triangle& t : geometry.triangles)
        for (auto v : t.v) named.at(v) = true;
    for (bool n : named)
        if (!n) std::abort();
    ObjectImage image;
    image.kind = kObjectKindImported;
    // The object keeps the joined arrays where they lie, as it keeps the importer's answer.
    const auto held = std::make_shared<const MeshGeometry>(std::move(geometry));
    image.imported.owner = held;
    image.imported.vertices = {held->vertices.data(), held->vertices.size()};
    image.imported.triangles = {held->triangles.data(), held->triangles.size()};
    image.imported.look = held->look;
    image.imported.up = held->up;
    image.imported.notice = held->notice;
    fuzzBuiltImage(image);
    return 0;
}
