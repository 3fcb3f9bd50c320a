#pragma once
// Mesh files of the common formats (OBJ, STL, PLY, glTF, COLLADA) written through Assimp.
#include <cstdint>
#include <string>
#include <vector>

#include "scene/mesh.h"

namespace ostrevan {

// The extensions exportMeshBytes writes, lower case without the dot: obj, stl, ply, gltf, glb,
// dae.
std::vector<std::string> exportExtensions();

// A file a save writes: the object's own (name "") or one beside it (its file name).
struct ExportFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// The files for extension (one of exportExtensions) holding positions and normals (one of each
// per vertex of the mesh) and the mesh's triangles as they stand, with the look: one mesh per
// material with its base colour, the vertex colours and texture coordinates where the look has
// them. OBJ (with its material library stem.mtl and images stem_N.png beside it when the look has
// materials), binary STL (each facet's normal the mean of its corners'), binary PLY (with vertex
// colours and coordinates), glTF with its buffer and images embedded in the file, binary glTF
// with its images inside, COLLADA with its images beside it. files[0] is the object's own. False
// with a reason when the extension is not one of them or the library fails.
bool exportMeshFiles(const Mesh& mesh, const Vec3* positions, const Vec3* normals, const MeshLook& look,
                     const std::string& extension, const std::string& stem, std::vector<ExportFile>& files,
                     std::string& reason);

}  // namespace ostrevan
