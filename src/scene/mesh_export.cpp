#include "scene/mesh_export.h"

#include <assimp/Exporter.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <memory>

namespace ostrevan {

namespace {

struct ExportFormat {
    const char* extension;
    const char* assimpId;
};

constexpr ExportFormat kExportFormats[] = {
    {"obj", "objnomtl"}, {"stl", "stlb"}, {"ply", "plyb"},
    {"gltf", "gltf2"},   {"glb", "glb2"}, {"dae", "collada"},
};

// The name the glTF exporter gives its separate buffer when it writes to memory.
constexpr char kBlobBufferUri[] = "\"$blobfile.bin\"";

// A scene of one mesh with one plain material (every exporter wants a material) under the root.
std::unique_ptr<aiScene> sceneOf(const Mesh& mesh, const Vec3* positions, const Vec3* normals) {
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode("object");
    scene->mRootNode->mNumMeshes = 1;
    scene->mRootNode->mMeshes = new unsigned[1]{0};
    scene->mNumMaterials = 1;
    scene->mMaterials = new aiMaterial*[1]{new aiMaterial()};
    scene->mNumMeshes = 1;
    scene->mMeshes = new aiMesh*[1]{new aiMesh()};
    aiMesh& out = *scene->mMeshes[0];
    out.mName = "object";
    out.mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    out.mNumVertices = mesh.vertexCount;
    out.mVertices = new aiVector3D[mesh.vertexCount];
    out.mNormals = new aiVector3D[mesh.vertexCount];
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i) {
        out.mVertices[i] = aiVector3D(positions[i].x, positions[i].y, positions[i].z);
        out.mNormals[i] = aiVector3D(normals[i].x, normals[i].y, normals[i].z);
    }
    out.mNumFaces = mesh.triangleCount;
    out.mFaces = new aiFace[mesh.triangleCount];
    for (std::uint32_t t = 0; t < mesh.triangleCount; ++t) {
        aiFace& face = out.mFaces[t];
        face.mNumIndices = 3;
        face.mIndices = new unsigned[3];
        for (int c = 0; c < 3; ++c) face.mIndices[c] = mesh.triangles[t].v[c];
    }
    return scene;
}

std::string base64(const std::uint8_t* data, std::size_t size) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((size + 2) / 3 * 4);
    for (std::size_t i = 0; i < size; i += 3) {
        const std::uint32_t group = std::uint32_t{data[i]} << 16 |
                                    (i + 1 < size ? std::uint32_t{data[i + 1]} << 8 : 0) |
                                    (i + 2 < size ? std::uint32_t{data[i + 2]} : 0);
        text += kDigits[group >> 18 & 63];
        text += kDigits[group >> 12 & 63];
        text += i + 1 < size ? kDigits[group >> 6 & 63] : '=';
        text += i + 2 < size ? kDigits[group & 63] : '=';
    }
    return text;
}

// Puts the glTF buffer, which the exporter hands back as a second blob, into the document as a
// data URI, so that one file holds the whole object.
bool embedGltfBuffer(const aiExportDataBlob& document, std::vector<std::uint8_t>& bytes,
                     std::string& reason) {
    std::string text(static_cast<const char*>(document.data), document.size);
    const std::size_t at = text.find(kBlobBufferUri);
    if (document.next == nullptr || at == std::string::npos ||
        text.find(kBlobBufferUri, at + 1) != std::string::npos) {
        reason = "the glTF writer gave an unexpected layout";
        return false;
    }
    const aiExportDataBlob& buffer = *document.next;
    const std::string uri = "\"data:application/octet-stream;base64," +
                            base64(static_cast<const std::uint8_t*>(buffer.data), buffer.size) + "\"";
    text.replace(at, sizeof kBlobBufferUri - 1, uri);
    bytes.assign(text.begin(), text.end());
    return true;
}

}  // namespace

std::vector<std::string> exportExtensions() {
    std::vector<std::string> extensions;
    for (const ExportFormat& format : kExportFormats) extensions.emplace_back(format.extension);
    return extensions;
}

bool exportMeshBytes(const Mesh& mesh, const Vec3* positions, const Vec3* normals,
                     const std::string& extension, std::vector<std::uint8_t>& bytes, std::string& reason) {
    const auto format = std::ranges::find_if(
        kExportFormats, [&](const ExportFormat& f) { return extension == f.extension; });
    if (format == std::end(kExportFormats)) {
        reason = "no writer for ." + extension + " files";
        return false;
    }
    const std::unique_ptr<aiScene> scene = sceneOf(mesh, positions, normals);
    Assimp::Exporter exporter;
    const aiExportDataBlob* blob = exporter.ExportToBlob(scene.get(), format->assimpId);
    if (blob == nullptr) {
        reason = exporter.GetErrorString();
        return false;
    }
    if (extension == "gltf") return embedGltfBuffer(*blob, bytes, reason);
    const auto* data = static_cast<const std::uint8_t*>(blob->data);
    bytes.assign(data, data + blob->size);
    return true;
}

}  // namespace ostrevan
