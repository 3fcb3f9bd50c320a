#include "scene/mesh_import.h"

#include <assimp/DefaultIOSystem.h>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "platform/files.h"

namespace ostrevan {

namespace {

constexpr unsigned kImportSteps = aiProcess_Triangulate | aiProcess_ValidateDataStructure;

// The library's own error text, kept to one line of reasonable length.
constexpr std::size_t kMaxReasonLength = 200;

// Opens only regular files of at most kMaxObjectFileBytes, so that a file a scene names (a
// buffer, a material library) can never block on a FIFO or fill the memory.
class RegularFileSystem : public Assimp::DefaultIOSystem {
public:
    Assimp::IOStream* Open(const char* file, const char* mode) override {
        if (file == nullptr || !regularFileProblem(file, kMaxObjectFileBytes).empty()) return nullptr;
        return DefaultIOSystem::Open(file, mode);
    }
};

std::string oneLine(const char* text) {
    std::string line = text != nullptr && *text != '\0' ? text : "the file could not be read";
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    if (line.size() > kMaxReasonLength) line = line.substr(0, kMaxReasonLength) + "...";
    return line;
}

constexpr char kNoTriangles[] = "no triangles (points or lines only, or no mesh)";

// The library's reason, in one line; a mesh without faces (a point cloud) is said in our words.
std::string libraryReason(const char* text) {
    if (text != nullptr && std::strstr(text, "contains no faces") != nullptr) return kNoTriangles;
    return oneLine(text);
}

// A position as a hashable key; -0 and +0 are the same corner.
struct PositionKey {
    std::uint32_t bits[3];
    bool operator==(const PositionKey&) const = default;
};

struct PositionHash {
    std::size_t operator()(const PositionKey& key) const {
        std::uint64_t h = 1469598103934665603ull;
        for (std::uint32_t b : key.bits) h = (h ^ b) * 1099511628211ull;
        return static_cast<std::size_t>(h);
    }
};

PositionKey keyOf(const Vec3& p) {
    PositionKey key;
    const float parts[3] = {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
    std::memcpy(key.bits, parts, sizeof key.bits);
    return key;
}

struct Instance {
    const aiMesh* mesh;
    aiMatrix4x4 transform;
};

// Every (mesh, accumulated node transform) pair of the node tree, walked without recursion so
// that a deep hierarchy cannot exhaust the stack.
std::vector<Instance> meshInstances(const aiScene& scene) {
    std::vector<Instance> instances;
    std::vector<std::pair<const aiNode*, aiMatrix4x4>> pending{{scene.mRootNode, aiMatrix4x4()}};
    while (!pending.empty()) {
        const auto [node, parent] = pending.back();
        pending.pop_back();
        const aiMatrix4x4 transform = parent * node->mTransformation;
        for (unsigned i = 0; i < node->mNumMeshes; ++i)
            if (node->mMeshes[i] < scene.mNumMeshes)
                instances.push_back({scene.mMeshes[node->mMeshes[i]], transform});
        for (unsigned i = 0; i < node->mNumChildren; ++i)
            if (node->mChildren[i] != nullptr) pending.emplace_back(node->mChildren[i], transform);
    }
    return instances;
}

using Index = std::remove_all_extents_t<decltype(Triangle::v)>;

bool isTriangle(const aiFace& face) { return face.mNumIndices == 3; }

std::string tooManyReason(std::uint64_t vertices, std::uint64_t triangles) {
    return std::to_string(vertices) + " vertices and " + std::to_string(triangles) +
           " triangles: more than the mesh can hold (at most " + std::to_string(kMaxMeshElements) +
           " of each)";
}

// Joins the triangles of every instance into one mesh, placing each corner by its instance's
// transform and merging corners at the same position.
bool joinScene(const aiScene& scene, MeshGeometry& geometry, std::string& reason) {
    if (scene.mRootNode == nullptr) {
        reason = kNoTriangles;
        return false;
    }
    const std::vector<Instance> instances = meshInstances(scene);
    std::uint64_t triangleTotal = 0, vertexTotal = 0;
    for (const Instance& instance : instances) {
        vertexTotal += instance.mesh->mNumVertices;
        for (unsigned f = 0; f < instance.mesh->mNumFaces; ++f)
            triangleTotal += isTriangle(instance.mesh->mFaces[f]);
    }
    if (triangleTotal == 0) {
        reason = kNoTriangles;
        return false;
    }
    if (triangleTotal > kMaxMeshElements) {
        reason = tooManyReason(vertexTotal, triangleTotal);
        return false;
    }

    MeshGeometry joined;
    joined.triangles.reserve(triangleTotal);
    std::unordered_map<PositionKey, std::uint32_t, PositionHash> indexOf;
    std::vector<std::int64_t> slot;  // per vertex of the current instance: its joined index, or -1
    for (const Instance& instance : instances) {
        const aiMesh& mesh = *instance.mesh;
        slot.assign(mesh.mNumVertices, -1);
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            if (!isTriangle(face)) continue;
            std::uint32_t corners[3];
            for (int c = 0; c < 3; ++c) {
                const unsigned v = face.mIndices[c];
                if (v >= mesh.mNumVertices) {
                    reason = "a face names a vertex that does not exist";
                    return false;
                }
                if (slot[v] < 0) {
                    const aiVector3D p = instance.transform * mesh.mVertices[v];
                    const Vec3 position{p.x, p.y, p.z};
                    if (!std::isfinite(position.x) || !std::isfinite(position.y) ||
                        !std::isfinite(position.z)) {
                        reason = "a coordinate is not a finite number";
                        return false;
                    }
                    const auto [entry, added] = indexOf.try_emplace(
                        keyOf(position), static_cast<std::uint32_t>(joined.vertices.size()));
                    if (added) joined.vertices.push_back(position);
                    slot[v] = entry->second;
                }
                corners[c] = static_cast<std::uint32_t>(slot[v]);
            }
            joined.triangles.push_back({{static_cast<Index>(corners[0]), static_cast<Index>(corners[1]),
                                         static_cast<Index>(corners[2])}});
            if (joined.vertices.size() > kMaxMeshElements) {
                // Counting on is bounded: at most three new vertices per remaining triangle.
                reason = tooManyReason(joined.vertices.size(), triangleTotal);
                return false;
            }
        }
    }
    geometry = std::move(joined);
    return true;
}

}  // namespace

std::vector<std::string> importExtensions() {
    Assimp::Importer importer;
    std::string list;  // "*.3d;*.3ds;..."
    importer.GetExtensionList(list);
    std::vector<std::string> extensions;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        std::string entry = list.substr(start, end - start);
        if (entry.rfind("*.", 0) == 0) entry.erase(0, 2);
        std::ranges::transform(entry, entry.begin(), [](unsigned char c) { return std::tolower(c); });
        if (!entry.empty()) extensions.push_back(entry);
        start = end + 1;
    }
    std::ranges::sort(extensions);
    extensions.erase(std::unique(extensions.begin(), extensions.end()), extensions.end());
    return extensions;
}

bool importableExtension(const std::string& extension) {
    return !extension.empty() && Assimp::Importer().IsExtensionSupported("." + extension);
}

bool importMeshFile(const std::string& path, MeshGeometry& geometry, std::string& reason) {
    Assimp::Importer importer;
    importer.SetIOHandler(new RegularFileSystem);  // the importer owns and deletes it
    const aiScene* scene = importer.ReadFile(path, kImportSteps);
    if (scene == nullptr) {
        reason = libraryReason(importer.GetErrorString());
        return false;
    }
    return joinScene(*scene, geometry, reason);
}

bool importMeshMemory(const std::uint8_t* data, std::size_t size, const std::string& extension,
                      MeshGeometry& geometry, std::string& reason) {
    Assimp::Importer importer;
    importer.SetIOHandler(new RegularFileSystem);
    const aiScene* scene = importer.ReadFileFromMemory(data, size, kImportSteps, extension.c_str());
    if (scene == nullptr) {
        reason = libraryReason(importer.GetErrorString());
        return false;
    }
    return joinScene(*scene, geometry, reason);
}

}  // namespace ostrevan
