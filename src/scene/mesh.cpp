/*
 * Sizes, allocates, checks and releases the seven arrays of a Mesh. sizesFor is the one source of
 * byte sizes, used both to allocate and to check capacity, so the two can't drift apart. The
 * counts belong to the caller: they must be set before allocateMeshArrays, and nothing here
 * changes them.
 */
#include "scene/mesh.h"

#include <utility>

namespace ostrevan {

namespace {

// Sizes in bytes. sizesFor fills the members by position, so their order must match its list.
struct ArraySizes {
    std::size_t vertices, triangles, faceNormals, vertexNormals, rotatedNormals, screenVertices,
        textureCoords;
};

// Every array of Vec3 is read with one 16-byte load per element somewhere, so each carries the
// spare room; so does textureCoords.
ArraySizes sizesFor(std::size_t nv, std::size_t nt) {
    // For 100 vertices this gives 100 * 12 + 20 = 1220 bytes; the 16-byte load of the last one
    // starts at 1188 and ends at 1204. Triangles get no spare room.
    return {nv * sizeof(Vec3) + kVectorSpare, nt * sizeof(Triangle), nt * sizeof(Vec3) + kVectorSpare,
            nv * sizeof(Vec3) + kVectorSpare, nv * sizeof(Vec3) + kVectorSpare,
            nv * sizeof(Vec3) + kVectorSpare, nv * sizeof(TexCoord) + kVectorSpare};
}

void dropDerived(Mesh& mesh) {
    mesh.faceNormals.reset();
    mesh.vertexNormals.reset();
    mesh.rotatedNormals.reset();
    mesh.screenVertices.reset();
    mesh.textureCoords.reset();
}

}  // namespace

std::size_t meshArrayCapacity(std::size_t bytes) { return pageRoundedSize(bytes); }

bool meshArraysHold(const Mesh& mesh, std::uint32_t vertexCount, std::uint32_t triangleCount) {
    const ArraySizes s = sizesFor(vertexCount, triangleCount);
    const auto holds = [](const void* array, std::size_t allocated, std::size_t needed) {
        // The allocated size is rounded up to whole pages first, so a smaller request can still
        // serve. With 4096-byte pages, an array made for 100 vertices holds up to 339 (4088
        // bytes).
        return array != nullptr && allocated != 0 && meshArrayCapacity(allocated) >= needed;
    };
    return holds(mesh.vertices, mesh.vertices.bytes(), s.vertices) &&
           holds(mesh.triangles, mesh.triangles.bytes(), s.triangles) &&
           holds(mesh.faceNormals, mesh.faceNormals.bytes(), s.faceNormals) &&
           holds(mesh.vertexNormals, mesh.vertexNormals.bytes(), s.vertexNormals) &&
           holds(mesh.rotatedNormals, mesh.rotatedNormals.bytes(), s.rotatedNormals) &&
           holds(mesh.screenVertices, mesh.screenVertices.bytes(), s.screenVertices) &&
           holds(mesh.textureCoords, mesh.textureCoords.bytes(), s.textureCoords);
}

bool allocateMeshArrays(Mesh& mesh, bool keepGeometry) {
    if (mesh.vertexCount == 0 || mesh.triangleCount == 0) return false;
    const ArraySizes s = sizesFor(mesh.vertexCount, mesh.triangleCount);
    // Everything is taken first, so that a refusal leaves the previous mesh whole.
    Mesh fresh;
    fresh.faceNormals = PageArray<Vec3>(s.faceNormals);
    fresh.vertexNormals = PageArray<Vec3>(s.vertexNormals);
    fresh.rotatedNormals = PageArray<Vec3>(s.rotatedNormals);
    fresh.screenVertices = PageArray<Vec3>(s.screenVertices);
    fresh.textureCoords = PageArray<TexCoord>(s.textureCoords);
    bool ok = fresh.faceNormals && fresh.vertexNormals && fresh.rotatedNormals && fresh.screenVertices &&
              fresh.textureCoords;
    // When the geometry is kept, its size is not checked here, so the current counts must already
    // fit it.
    if (!keepGeometry) {
        fresh.vertices = PageArray<Vec3>(s.vertices);
        fresh.triangles = PageArray<Triangle>(s.triangles);
        ok = ok && fresh.vertices && fresh.triangles;
    }
    // Blocks already obtained are released with fresh, and mesh has not been touched yet.
    if (!ok) return false;
    // From here on there are only moves. Old and new arrays exist together until this point, so
    // the peak memory is the sum of both.
    mesh.faceNormals = std::move(fresh.faceNormals);
    mesh.vertexNormals = std::move(fresh.vertexNormals);
    mesh.rotatedNormals = std::move(fresh.rotatedNormals);
    mesh.screenVertices = std::move(fresh.screenVertices);
    mesh.textureCoords = std::move(fresh.textureCoords);
    if (!keepGeometry) replaceMeshGeometry(mesh, std::move(fresh.vertices), std::move(fresh.triangles));
    return true;
}

// The counts and the placement stay as they were, so a nonzero count doesn't show that the arrays
// exist; meshArraysHold does.
void releaseMeshArrays(Mesh& mesh, bool keepGeometry) {
    dropDerived(mesh);
    if (!keepGeometry) {
        mesh.vertices.reset();
        mesh.triangles.reset();
    }
}

// Leaves the counts and the derived arrays alone; the caller must bring them into line with the
// new geometry.
void replaceMeshGeometry(Mesh& mesh, PageArray<Vec3> vertices, PageArray<Triangle> triangles) {
    mesh.vertices = std::move(vertices);
    mesh.triangles = std::move(triangles);
}

}  // namespace ostrevan
