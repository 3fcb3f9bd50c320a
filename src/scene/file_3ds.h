#pragma once
// The 3D Studio chunked object format: the reader that joins every named object's triangle mesh
// into one Mesh, and the writer of a one-object file.
#include <cstdint>
#include <string>
#include <vector>

#include "scene/mesh.h"

namespace ostrevan {

// Validates the image and sets vertexCount and triangleCount to the totals over all named
// objects. False (both counts 0) when the image is rejected: it does not begin with a main chunk
// 0x4d4d whose length equals the image size, has no 3D editor chunk 0x3d3d, a chunk is shorter
// than its header or reaches past its parent, a list reaches past its chunk, a coordinate is not
// finite, a face names a vertex outside its own object, a total exceeds 65535, or no triangle is
// found. Named objects without a triangle mesh (lights, cameras) are passed over.
bool count3dsImage(const ObjectImage& image, Mesh& mesh);

// Fills vertices and triangles from an image that count3dsImage accepted, into arrays allocated
// for the counts it set; each object's indices are shifted past the vertices of the objects
// before it. Sets the counts again. False, writing nothing past the arrays, when the image is
// rejected or holds more than the current counts.
bool read3dsImage(const ObjectImage& image, Mesh& mesh);

// The bytes of a one-object file (41 + 12 NV + 8 NT of them) holding the last frame's
// screenVertices and the triangles as they stand.
std::vector<std::uint8_t> build3dsFile(const Mesh& mesh);

// Writes build3dsFile to path through a temporary file renamed over the old one. False when the
// write failed; any previous file is then untouched.
bool write3dsFile(const Mesh& mesh, const std::string& path);

}  // namespace ostrevan
