#pragma once
// The one current object: a triangle mesh held in parallel page-allocated arrays, and the
// object file it was read from.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/pages.h"
#include "platform/unset_vector.h"
#include "scene/mesh_look.h"
#include "scene/up_axis.h"
#include "scene/vec3.h"

namespace ostrevan {

// Spare bytes after every array that is read with 16-byte vector loads (each array of Vec3 and
// textureCoords): the load of the last element stays inside the allocation.
inline constexpr std::uint32_t kVectorSpare = 20;

// The placement's source for an object the program built (a solid, a swept object, a Bezier
// model): its model coordinates are its own.
inline constexpr int kBuiltInObject = -1;

// How the model coordinates came from the coordinates of the file the object was read from:
// model = turnUp((file - centre) * scale, up), every later centring and scaling folded in, so
// that the object can be written back in the file's own coordinates and units.
struct MeshPlacement {
    int source = kBuiltInObject;  // the ObjectImage kind of the file, or kBuiltInObject
    int up = kUpMinusY;
    double centre[3] = {0, 0, 0};  // in the file's axes
    double scale = 1;
};

// Each array owns its page block (released with the mesh); its bytes() are the size it was
// allocated with, for capacity checks. A mesh moves, never copies.
struct Mesh {
    std::uint32_t vertexCount = 0;
    std::uint32_t triangleCount = 0;
    PageArray<Vec3> vertices;        // model space; centred and scaled after preparation
    PageArray<Triangle> triangles;
    PageArray<Vec3> faceNormals;
    PageArray<Vec3> vertexNormals;
    PageArray<Vec3> rotatedNormals;  // rewritten every frame
    PageArray<Vec3> screenVertices;  // rewritten every frame: viewport x, y and depth
    PageArray<TexCoord> textureCoords;
    MeshPlacement placement;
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

// Takes a vertex and triangle array made elsewhere as the mesh geometry, releasing the previous
// geometry arrays.
void replaceMeshGeometry(Mesh& mesh, PageArray<Vec3> vertices, PageArray<Triangle> triangles);

// Positions and triangles of an object read by a library importer, before preparation; the two
// arrays are left unset when resized, since the join then writes them in full on several threads.
struct MeshGeometry {
    UnsetVector<Vec3> vertices;
    UnsetVector<Triangle> triangles;
    MeshLook look;         // what the file says about its look, parallel to the arrays
    int up = kImportedUp;  // the up axis the file names, else the library's
    // What the import skipped ("1 empty mesh skipped", an image that could not be used), or empty.
    std::string notice;
};

// An object read by a library importer as it is kept for building it again: its positions and
// triangles read-only where the importer's worker handed them back (held by owner, which every
// copy shares), with the rest of what MeshGeometry holds.
struct ImportedObject {
    std::shared_ptr<const void> owner;
    std::span<const Vec3> vertices;
    std::span<const Triangle> triangles;
    MeshLook look;
    int up = kImportedUp;
    std::string notice;
};

// The object file kept in memory so that the object can be built again from it.
struct ObjectImage {
    std::vector<std::uint8_t> bytes;  // 3DS and ASC: the whole file
    std::uint32_t size = 0;
    int kind = 0;            // 0: 3DS (first word 0x4d4d), 1: ASC, 2: imported
    int up = kUpMinusY;      // the up axis the object is turned by when it is built
    ImportedObject imported;  // kind 2: the joined mesh as the importer gave it
};

}  // namespace ostrevan
