#pragma once
// Mesh files of the common formats (OBJ, STL, PLY, OFF, glTF, COLLADA, FBX, 3MF, ...) read
// through Assimp into one joined triangle mesh.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/mesh.h"

namespace ostrevan {

// The file-name extensions the importer reads, lower case without the dot, sorted.
std::vector<std::string> importExtensions();

// True when the importer reads files with this extension (lower case, without the dot).
bool importableExtension(const std::string& extension);

// Imports the file at path (which the caller has checked is a regular file). Every mesh of the
// scene is placed by its node's transform, polygons are triangulated, points and lines are
// dropped, and corners at the same position become one vertex. False with a reason when the
// library refuses the file, no triangle remains, a coordinate is not finite, or the counts pass
// what a Mesh holds; geometry is then unchanged. Further files the scene names (buffers,
// materials) are read only when they are regular files.
bool importMeshFile(const std::string& path, MeshGeometry& geometry, std::string& reason);

// The same for a file held in memory; extension names its format ("" lets the library guess).
bool importMeshMemory(const std::uint8_t* data, std::size_t size, const std::string& extension,
                      MeshGeometry& geometry, std::string& reason);

}  // namespace ostrevan
