#include "scene/mesh_export.h"

#include <assimp/Exporter.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/window.h"

namespace ostrevan {

namespace {

struct ExportFormat {
    const char* extension;
    const char* assimpId;
};

constexpr ExportFormat kExportFormats[] = {
    {"obj", "obj"}, {"stl", "stlb"}, {"ply", "plyb"},
    {"gltf", "gltf2"},   {"glb", "glb2"}, {"dae", "collada"},
};

// The name the glTF exporter gives its separate buffer when it writes to memory.
constexpr char kBlobBufferUri[] = "\"$blobfile.bin\"";
// The name the OBJ exporter gives its material library when it writes to memory.
constexpr char kBlobMaterialLibrary[] = "$blobfile.mtl";

// One mesh of the scene: the triangles of one material with the vertices they use (each mesh of
// the library has one material), with the look's colours and texture coordinates where it has
// them. A refused allocation throws and leaves nothing behind.
aiMesh* meshOfMaterial(const Mesh& mesh, const Vec3* positions, const Vec3* normals, const MeshLook& look,
                       const std::vector<std::uint32_t>& triangles, unsigned material) {
    std::vector<std::int64_t> slot(mesh.vertexCount, -1);
    std::vector<std::uint32_t> used;
    for (const std::uint32_t t : triangles)
        for (const std::uint32_t v : mesh.triangles[t].v)
            if (slot[v] < 0) {
                slot[v] = static_cast<std::int64_t>(used.size());
                used.push_back(v);
            }
    auto out = std::make_unique<aiMesh>();
    out->mName = "object";
    out->mMaterialIndex = material;
    out->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    out->mNumVertices = static_cast<unsigned>(used.size());
    out->mVertices = new aiVector3D[used.size()];
    out->mNormals = new aiVector3D[used.size()];
    for (std::size_t i = 0; i < used.size(); ++i) {
        const Vec3 p = positions[used[i]], n = normals[used[i]];
        out->mVertices[i] = aiVector3D(p.x, p.y, p.z);
        out->mNormals[i] = aiVector3D(n.x, n.y, n.z);
    }
    if (!look.vertexColours.empty()) {
        out->mColors[0] = new aiColor4D[used.size()];
        for (std::size_t i = 0; i < used.size(); ++i) {
            const std::uint32_t c = look.vertexColours[used[i]];
            out->mColors[0][i] = aiColor4D(((c >> 16) & 0xff) / 255.0f, ((c >> 8) & 0xff) / 255.0f, (c & 0xff) / 255.0f, 1);
        }
    }
    if (!look.vertexUVs.empty()) {
        out->mTextureCoords[0] = new aiVector3D[used.size()];
        out->mNumUVComponents[0] = 2;
        for (std::size_t i = 0; i < used.size(); ++i)
            out->mTextureCoords[0][i] = aiVector3D(look.vertexUVs[used[i]].u, look.vertexUVs[used[i]].v, 0);
    }
    out->mNumFaces = static_cast<unsigned>(triangles.size());
    out->mFaces = new aiFace[triangles.size()];
    for (std::size_t f = 0; f < triangles.size(); ++f) {
        aiFace& face = out->mFaces[f];
        face.mNumIndices = 3;
        face.mIndices = new unsigned[3];
        for (int c = 0; c < 3; ++c) face.mIndices[c] = static_cast<unsigned>(slot[mesh.triangles[triangles[f]].v[c]]);
    }
    return out.release();
}

// The material as the library holds it: the base colour (also as the diffuse colour) and, for an
// image, its name as the texture path.
aiMaterial* materialOf(const Material& m, unsigned index, const std::string& imageName) {
    auto out = std::make_unique<aiMaterial>();
    const aiString name("material" + std::to_string(index));
    out->AddProperty(&name, AI_MATKEY_NAME);
    const aiColor4D colour(m.red, m.green, m.blue, 1);
    out->AddProperty(&colour, 1, AI_MATKEY_COLOR_DIFFUSE);
    out->AddProperty(&colour, 1, AI_MATKEY_BASE_COLOR);
    if (!imageName.empty()) {
        const aiString path(imageName);
        out->AddProperty(&path, AI_MATKEY_TEXTURE(aiTextureType_DIFFUSE, 0));
    }
    return out.release();
}

// A scene with one mesh per material under the root (one plain material when the look has none:
// every exporter wants a material). Images are named by imageNames (one per look image).
std::unique_ptr<aiScene> sceneOf(const Mesh& mesh, const Vec3* positions, const Vec3* normals, const MeshLook& look,
                                 const std::vector<std::string>& imageNames) {
    auto scene = std::make_unique<aiScene>();
    const std::size_t materialCount = std::max<std::size_t>(look.materials.size(), 1);
    std::vector<std::vector<std::uint32_t>> byMaterial(materialCount);
    for (std::uint32_t t = 0; t < mesh.triangleCount; ++t)
        byMaterial[t < look.triangleMaterials.size() ? look.triangleMaterials[t] : 0].push_back(t);
    // Every array is owned by the scene as soon as it exists, so that a refused allocation on the
    // way (which throws) leaves nothing behind.
    const auto used = static_cast<unsigned>(std::ranges::count_if(byMaterial, [](const auto& t) { return !t.empty(); }));
    scene->mRootNode = new aiNode("object");
    scene->mRootNode->mMeshes = new unsigned[used];
    scene->mRootNode->mNumMeshes = used;
    scene->mMeshes = new aiMesh*[used]{};
    scene->mNumMeshes = used;
    for (unsigned m = 0, i = 0; m < materialCount; ++m) {
        if (byMaterial[m].empty()) continue;
        scene->mRootNode->mMeshes[i] = i;
        scene->mMeshes[i++] = meshOfMaterial(mesh, positions, normals, look, byMaterial[m], m);
    }
    scene->mMaterials = new aiMaterial*[materialCount]{};
    scene->mNumMaterials = static_cast<unsigned>(materialCount);
    for (std::size_t m = 0; m < materialCount; ++m) {
        const Material plain{};
        const Material& material = look.materials.empty() ? plain : look.materials[m];
        const std::string image = material.image >= 0 ? imageNames[static_cast<std::size_t>(material.image)] : "";
        scene->mMaterials[m] = materialOf(material, static_cast<unsigned>(m), image);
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

// A binary PLY with the vertex colours and texture coordinates of the look. The library's binary
// PLY writer declares colours as bytes but writes them as floats, so these files are written here.
std::vector<std::uint8_t> plyWithLook(const Mesh& mesh, const Vec3* positions, const Vec3* normals,
                                      const MeshLook& look) {
    const bool colours = !look.vertexColours.empty(), uvs = !look.vertexUVs.empty();
    std::string header = "ply\nformat binary_little_endian 1.0\nelement vertex " + std::to_string(mesh.vertexCount) +
                         "\nproperty float x\nproperty float y\nproperty float z\n"
                         "property float nx\nproperty float ny\nproperty float nz\n";
    if (colours) header += "property uchar red\nproperty uchar green\nproperty uchar blue\n";
    if (uvs) header += "property float s\nproperty float t\n";
    header += "element face " + std::to_string(mesh.triangleCount) +
              "\nproperty list uchar int vertex_indices\nend_header\n";
    std::vector<std::uint8_t> bytes(header.begin(), header.end());
    const auto put = [&](const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    };
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i) {
        put(&positions[i], sizeof(Vec3));
        put(&normals[i], sizeof(Vec3));
        if (colours) {
            const std::uint32_t c = look.vertexColours[i];
            const std::uint8_t rgb[3] = {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                         static_cast<std::uint8_t>(c)};
            put(rgb, 3);
        }
        if (uvs) put(&look.vertexUVs[i], sizeof(TextureCoord2));
    }
    for (std::uint32_t t = 0; t < mesh.triangleCount; ++t) {
        const std::uint8_t three = 3;
        put(&three, 1);
        for (const std::uint32_t v : mesh.triangles[t].v) {
            const std::int32_t index = static_cast<std::int32_t>(v);
            put(&index, 4);
        }
    }
    return bytes;
}

}  // namespace

std::vector<std::string> exportExtensions() {
    std::vector<std::string> extensions;
    for (const ExportFormat& format : kExportFormats) extensions.emplace_back(format.extension);
    return extensions;
}

bool exportMeshFiles(const Mesh& mesh, const Vec3* positions, const Vec3* normals, const MeshLook& look,
                     const std::string& extension, const std::string& stem, std::vector<ExportFile>& files,
                     std::string& reason) {
    const auto format = std::ranges::find_if(
        kExportFormats, [&](const ExportFormat& f) { return extension == f.extension; });
    if (format == std::end(kExportFormats)) {
        reason = "no writer for ." + extension + " files";
        return false;
    }
    if (extension == "ply" && (!look.vertexColours.empty() || !look.vertexUVs.empty())) {
        files = {{"", plyWithLook(mesh, positions, normals, look)}};
        return true;
    }
    const bool embedded = extension == "gltf" || extension == "glb";
    const bool beside = extension == "obj" || extension == "dae";
    std::vector<ExportFile> out(1);
    std::vector<std::string> imageNames;
    std::vector<std::vector<std::uint8_t>> encoded;
    for (std::size_t i = 0; i < look.images.size(); ++i) {
        const LookImage& image = *look.images[i];
        std::vector<std::uint8_t> png;
        if (embedded || beside) {
            std::vector<std::uint8_t> rgba;
            rgba.reserve(image.texels.size() * 4);
            for (const std::uint32_t t : image.texels)
                rgba.insert(rgba.end(), {static_cast<std::uint8_t>(t >> 16), static_cast<std::uint8_t>(t >> 8),
                                         static_cast<std::uint8_t>(t), 0xff});
            if (!encodePng(1 << image.widthLog2, 1 << image.heightLog2, rgba.data(), false, png)) {
                reason = "an image could not be encoded";
                return false;
            }
        }
        imageNames.push_back(embedded ? "*" + std::to_string(i) : beside ? stem + "_" + std::to_string(i) + ".png" : "");
        if (beside) out.push_back({imageNames.back(), png});
        encoded.push_back(std::move(png));
    }
    const std::unique_ptr<aiScene> scene = sceneOf(mesh, positions, normals, look, imageNames);
    if (embedded && !encoded.empty()) {
        scene->mTextures = new aiTexture*[encoded.size()]{};
        scene->mNumTextures = static_cast<unsigned>(encoded.size());
        for (std::size_t i = 0; i < encoded.size(); ++i) {
            auto texture = std::make_unique<aiTexture>();
            texture->mWidth = static_cast<unsigned>(encoded[i].size());
            texture->mHeight = 0;
            std::strcpy(texture->achFormatHint, "png");
            texture->pcData = new aiTexel[(encoded[i].size() + sizeof(aiTexel) - 1) / sizeof(aiTexel)];
            std::memcpy(texture->pcData, encoded[i].data(), encoded[i].size());
            scene->mTextures[i] = texture.release();
        }
    }
    Assimp::Exporter exporter;
    // An object without materials of its own is written without a material library.
    const char* id = extension == "obj" && look.materials.empty() ? "objnomtl" : format->assimpId;
    const aiExportDataBlob* blob = exporter.ExportToBlob(scene.get(), id);
    if (blob == nullptr) {
        reason = exporter.GetErrorString();
        return false;
    }
    if (extension == "gltf") {
        if (!embedGltfBuffer(*blob, out[0].bytes, reason)) return false;
    } else {
        const auto* data = static_cast<const std::uint8_t*>(blob->data);
        out[0].bytes.assign(data, data + blob->size);
    }
    if (extension == "obj" && blob->next != nullptr) {
        // The material library comes as a second blob, named after the blob file: it goes beside
        // the object under the object's own name.
        std::string text(out[0].bytes.begin(), out[0].bytes.end());
        const std::size_t at = text.find(kBlobMaterialLibrary);
        if (at != std::string::npos) text.replace(at, sizeof kBlobMaterialLibrary - 1, stem + ".mtl");
        out[0].bytes.assign(text.begin(), text.end());
        const auto* data = static_cast<const std::uint8_t*>(blob->next->data);
        out.push_back({stem + ".mtl", std::vector<std::uint8_t>(data, data + blob->next->size)});
    }
    files = std::move(out);
    return true;
}

}  // namespace ostrevan
