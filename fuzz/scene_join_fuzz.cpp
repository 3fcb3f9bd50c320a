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
    // The joined arrays are kept as the program keeps the worker's answer: shared, read-only.
    const auto joined = std::make_shared<const MeshGeometry>(std::move(geometry));
    ObjectImage image;
    image.kind = kObjectKindImported;
    image.imported = ImportedObject{joined, joined->vertices, joined->triangles, joined->look, joined->up, joined->notice};
    fuzzBuiltImage(image);
    return 0;
}
