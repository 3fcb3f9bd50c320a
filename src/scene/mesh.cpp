#include "scene/mesh.h"

#include "platform/pages.h"

namespace ostrevan {

namespace {

struct ArraySizes {
    std::size_t vertices, triangles, faceNormals, vertexNormals, rotatedNormals, screenVertices,
        textureCoords;
};

// Every array of Vec3 is read with one 16-byte load per element somewhere, so each carries the
// spare room; so does textureCoords.
ArraySizes sizesFor(std::size_t nv, std::size_t nt) {
    return {nv * sizeof(Vec3) + kVectorSpare, nt * sizeof(Triangle), nt * sizeof(Vec3) + kVectorSpare,
            nv * sizeof(Vec3) + kVectorSpare, nv * sizeof(Vec3) + kVectorSpare,
            nv * sizeof(Vec3) + kVectorSpare, nv * sizeof(TexCoord) + kVectorSpare};
}

template <typename T>
T* take(std::size_t bytes) {
    return static_cast<T*>(allocatePages(bytes));
}

template <typename T>
void drop(T*& array, std::size_t& bytes) {
    releasePages(array, bytes);
    array = nullptr;
    bytes = 0;
}

void dropDerived(Mesh& mesh) {
    drop(mesh.faceNormals, mesh.faceNormalsBytes);
    drop(mesh.vertexNormals, mesh.vertexNormalsBytes);
    drop(mesh.rotatedNormals, mesh.rotatedNormalsBytes);
    drop(mesh.screenVertices, mesh.screenVerticesBytes);
    drop(mesh.textureCoords, mesh.textureCoordsBytes);
}

}  // namespace

std::size_t meshArrayCapacity(std::size_t bytes) { return pageRoundedSize(bytes); }

bool meshArraysHold(const Mesh& mesh, std::uint32_t vertexCount, std::uint32_t triangleCount) {
    const ArraySizes s = sizesFor(vertexCount, triangleCount);
    const auto holds = [](const void* array, std::size_t allocated, std::size_t needed) {
        return array != nullptr && allocated != 0 && meshArrayCapacity(allocated) >= needed;
    };
    return holds(mesh.vertices, mesh.verticesBytes, s.vertices) &&
           holds(mesh.triangles, mesh.trianglesBytes, s.triangles) &&
           holds(mesh.faceNormals, mesh.faceNormalsBytes, s.faceNormals) &&
           holds(mesh.vertexNormals, mesh.vertexNormalsBytes, s.vertexNormals) &&
           holds(mesh.rotatedNormals, mesh.rotatedNormalsBytes, s.rotatedNormals) &&
           holds(mesh.screenVertices, mesh.screenVerticesBytes, s.screenVertices) &&
           holds(mesh.textureCoords, mesh.textureCoordsBytes, s.textureCoords);
}

bool allocateMeshArrays(Mesh& mesh, bool keepGeometry) {
    if (mesh.vertexCount == 0 || mesh.triangleCount == 0) return false;
    const ArraySizes s = sizesFor(mesh.vertexCount, mesh.triangleCount);
    // Everything is taken first, so that a refusal leaves the previous mesh whole.
    Mesh fresh;
    fresh.faceNormals = take<Vec3>(s.faceNormals);
    fresh.vertexNormals = take<Vec3>(s.vertexNormals);
    fresh.rotatedNormals = take<Vec3>(s.rotatedNormals);
    fresh.screenVertices = take<Vec3>(s.screenVertices);
    fresh.textureCoords = take<TexCoord>(s.textureCoords);
    fresh.faceNormalsBytes = s.faceNormals;
    fresh.vertexNormalsBytes = s.vertexNormals;
    fresh.rotatedNormalsBytes = s.rotatedNormals;
    fresh.screenVerticesBytes = s.screenVertices;
    fresh.textureCoordsBytes = s.textureCoords;
    bool ok = fresh.faceNormals && fresh.vertexNormals && fresh.rotatedNormals &&
              fresh.screenVertices && fresh.textureCoords;
    if (!keepGeometry) {
        fresh.vertices = take<Vec3>(s.vertices);
        fresh.triangles = take<Triangle>(s.triangles);
        fresh.verticesBytes = s.vertices;
        fresh.trianglesBytes = s.triangles;
        ok = ok && fresh.vertices && fresh.triangles;
    }
    if (!ok) {
        releaseMeshArrays(fresh, false);
        return false;
    }
    dropDerived(mesh);
    mesh.faceNormals = fresh.faceNormals;
    mesh.vertexNormals = fresh.vertexNormals;
    mesh.rotatedNormals = fresh.rotatedNormals;
    mesh.screenVertices = fresh.screenVertices;
    mesh.textureCoords = fresh.textureCoords;
    mesh.faceNormalsBytes = s.faceNormals;
    mesh.vertexNormalsBytes = s.vertexNormals;
    mesh.rotatedNormalsBytes = s.rotatedNormals;
    mesh.screenVerticesBytes = s.screenVertices;
    mesh.textureCoordsBytes = s.textureCoords;
    if (!keepGeometry) replaceMeshGeometry(mesh, fresh.vertices, s.vertices, fresh.triangles, s.triangles);
    return true;
}

void releaseMeshArrays(Mesh& mesh, bool keepGeometry) {
    dropDerived(mesh);
    if (!keepGeometry) {
        drop(mesh.vertices, mesh.verticesBytes);
        drop(mesh.triangles, mesh.trianglesBytes);
    }
}

void replaceMeshGeometry(Mesh& mesh, Vec3* vertices, std::size_t verticesBytes, Triangle* triangles,
                         std::size_t trianglesBytes) {
    drop(mesh.vertices, mesh.verticesBytes);
    drop(mesh.triangles, mesh.trianglesBytes);
    mesh.vertices = vertices;
    mesh.verticesBytes = verticesBytes;
    mesh.triangles = triangles;
    mesh.trianglesBytes = trianglesBytes;
}

}  // namespace ostrevan
