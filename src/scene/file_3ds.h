#pragma once
// The 3D Studio chunked object format: the reader that joins every named object's triangle mesh
// into one Mesh, and the writer, which splits a mesh too large for one object into several.
#include <cstdint>
#include <string>
#include <vector>

#include "scene/mesh.h"

namespace ostrevan {

// Validates the image and sets vertexCount and triangleCount to the totals over all named
// objects. False (both counts 0) when the image is rejected: it does not begin with a main chunk
// 0x4d4d whose length equals the image size, has no 3D editor chunk 0x3d3d, a chunk is shorter
// than its header or reaches past its parent, a list reaches past its chunk, a coordinate is not
// finite, a face names a vertex outside its own object, or no triangle is found. Each list's
// count is 16-bit; the totals over all objects are not limited. Named objects without a
// triangle mesh (lights, cameras) are passed over.
bool count3dsImage(const ObjectImage& image, Mesh& mesh);

// Fills vertices and triangles from an image that count3dsImage accepted, into arrays allocated
// for the counts it set; each object's indices are shifted past the vertices of the objects
// before it. Sets the counts again. False, writing nothing past the arrays, when the image is
// rejected or holds more than the current counts.
bool read3dsImage(const ObjectImage& image, Mesh& mesh);

// The bytes of the file holding positions (one per vertex of the mesh: the last frame's
// screenVertices for "save obj.") and the mesh's triangles. A mesh of at
// most 65535 vertices and triangles is one object with an empty name (41 + 12 NV + 8 NT bytes),
// its vertices and triangles as they stand. A larger one becomes objects "Object01",
// "Object02" ... of at most 65535 vertices and faces each: consecutive runs of triangles, each
// object holding the vertices of its triangles (repeated where objects share them; vertices no
// triangle uses are left out). Empty when the file would reach 4 GiB.
std::vector<std::uint8_t> build3dsFile(const Mesh& mesh, const Vec3* positions);

// Writes build3dsFile to path through a temporary file renamed over the old one. False when the
// write failed or the mesh is too large for the format, with the reason in *reason when given;
// any previous file is then untouched.
bool write3dsFile(const Mesh& mesh, const Vec3* positions, const std::string& path,
                  std::string* reason = nullptr);

}  // namespace ostrevan
