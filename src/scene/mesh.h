#pragma once
// The one current object: a triangle mesh held in parallel page-allocated arrays, and the
// object file it was read from.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "scene/mesh_look.h"
#include "scene/vec3.h"

namespace ostrevan {

// Spare bytes after every array that is read with 16-byte vector loads (each array of Vec3 and
// textureCoords): the load of the last element stays inside the allocation.
inline constexpr std::uint32_t kVectorSpare = 20;

struct Mesh {
    std::uint32_t vertexCount = 0;
    std::uint32_t triangleCount = 0;
    Vec3* vertices = nullptr;        // model space; centred and scaled after preparation
    Triangle* triangles = nullptr;
    Vec3* faceNormals = nullptr;
    Vec3* vertexNormals = nullptr;
    Vec3* rotatedNormals = nullptr;  // rewritten every frame
    Vec3* screenVertices = nullptr;  // rewritten every frame: viewport x, y and depth
    TexCoord* textureCoords = nullptr;
    // The byte sizes each array was allocated with, for release and capacity checks.
    std::size_t verticesBytes = 0, trianglesBytes = 0, faceNormalsBytes = 0, vertexNormalsBytes = 0,
                rotatedNormalsBytes = 0, screenVerticesBytes = 0, textureCoordsBytes = 0;
};

// The most vertices, and the most triangles, a Mesh holds: what its counts can count.
inline constexpr std::uint32_t kMaxMeshElements =
    std::numeric_limits<decltype(Mesh::vertexCount)>::max();

// Byte capacity of an array as allocated: whole pages.
std::size_t meshArrayCapacity(std::size_t bytes);

// True when all seven arrays are there and their capacity holds vertexCount vertices and
// triangleCount triangles with the sizes allocateMeshArrays uses, spare room included.
bool meshArraysHold(const Mesh& mesh, std::uint32_t vertexCount, std::uint32_t triangleCount);

// Allocates the arrays for the current counts (zero-filled, whole pages). keepGeometry = false
// replaces all seven arrays; true keeps vertices and triangles and renews the five derived ones.
// Returns false when the system refuses memory (or a count is 0): the mesh is then left exactly
// as it was before the call.
bool allocateMeshArrays(Mesh& mesh, bool keepGeometry);

// Releases all seven arrays (keepGeometry = false) or the five derived ones (true).
void releaseMeshArrays(Mesh& mesh, bool keepGeometry);

// Takes a vertex and triangle array made elsewhere with allocatePages (sizes in bytes) as the
// mesh geometry, releasing the previous geometry arrays.
void replaceMeshGeometry(Mesh& mesh, Vec3* vertices, std::size_t verticesBytes, Triangle* triangles,
                         std::size_t trianglesBytes);

// Positions and triangles of an object read by a library importer, before preparation.
struct MeshGeometry {
    std::vector<Vec3> vertices;
    std::vector<Triangle> triangles;
    MeshLook look;           // what the file says about its look, parallel to the arrays
    std::string lookNotice;  // the images that could not be used, for the user; empty when none
};

// The object file kept in memory so that the object can be built again from it.
struct ObjectImage {
    std::vector<std::uint8_t> bytes;  // 3DS and ASC: the whole file
    std::uint32_t size = 0;
    int kind = 0;            // 0: 3DS (first word 0x4d4d), 1: ASC, 2: imported
    MeshGeometry imported;   // kind 2: the joined mesh as the importer gave it
};

}  // namespace ostrevan
