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

// The whole file for extension (one of exportExtensions) holding positions and normals (one of
// each per vertex of the mesh) and the mesh's triangles as they stand, as one mesh: OBJ without a
// material library, binary STL (each facet's normal the mean of its corners'), binary PLY, glTF
// with its buffer embedded in the file, binary glTF, COLLADA. False with a reason when the
// extension is not one of them or the library fails.
bool exportMeshBytes(const Mesh& mesh, const Vec3* positions, const Vec3* normals,
                     const std::string& extension, std::vector<std::uint8_t>& bytes, std::string& reason);

}  // namespace ostrevan
