#include "scene/mesh_import.h"

#include <assimp/DefaultIOSystem.h>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <type_traits>
#include <unordered_set>
#include <utility>

#include "platform/files.h"
#include "platform/isolated.h"
#include "platform/pages.h"
#include "platform/threads.h"
#include "scene/import_look.h"

namespace ostrevan {

namespace {

static_assert(kImportSteps == (aiProcess_Triangulate | aiProcess_ValidateDataStructure));
constexpr char kValidationFailed[] = "Validation failed";

// The library's own error text, kept to one line of reasonable length.
constexpr std::size_t kMaxReasonLength = 200;

// Sees and opens only regular files of at most kMaxWholeFileBytes, so that a file a scene names
// (a buffer, a material library) can never block on a FIFO or fill the memory. Existence is
// told from the file's status: the library's own test opens the file, and waits on a FIFO.
class RegularFileSystem : public Assimp::DefaultIOSystem {
public:
    bool Exists(const char* file) const override {
        return file != nullptr && regularFileProblem(file, kMaxWholeFileBytes).empty();
    }
    Assimp::IOStream* Open(const char* file, const char* mode) override {
        if (!Exists(file)) return nullptr;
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

// The library's reason, in one line; a mesh without faces (a point cloud) and content that no
// importer claims are said in our words.
std::string libraryReason(const char* text) {
    if (text != nullptr && std::strstr(text, "contains no faces") != nullptr) return kNoTriangles;
    if (text != nullptr && std::strstr(text, "No suitable reader found") != nullptr)
        return "the content is in no format the importer reads (a broken file?)";
    return oneLine(text);
}

// What makes two corners one vertex of the joined mesh: the same position, normal, texture
// coordinate and colour (a file's hard edge, and a seam of its texture or its colours, keeps its
// corners apart). -0 and +0 are the same; a corner without a normal has the zero normal, one
// without coordinates or colours (0, 0) and white. The normal is the mesh's own, before its
// node's transform: telling corners apart needs no more.
struct VertexKey {
    std::uint32_t bits[9];
    bool operator==(const VertexKey&) const = default;
};

// The key's words in pairs, each pair folded with its own constant through a 64 x 64 -> 128-bit
// product (the four products wait on nothing but their words), summed with the last word's and
// mixed, so that nearby positions spread over all the bits.
std::uint64_t keyHash(const VertexKey& key) {
    constexpr std::uint64_t kFold[5] = {0xa0761d6478bd642full, 0xe7037ed1a0b428dbull, 0x8ebc6af09c88c6e3ull,
                                        0x589965cc75374cc3ull, 0x1d8e4e27c47d124full};
    const auto fold = [](std::uint64_t a, std::uint64_t b) {
        const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
    };
    std::uint64_t h = fold(key.bits[8] ^ kFold[4], kFold[0]);
    for (int i = 0; i < 4; ++i)
        h += fold((std::uint64_t{key.bits[2 * i + 1]} << 32 | key.bits[2 * i]) ^ kFold[i], kFold[(i + 1) % 5]);
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    return h ^ (h >> 33);
}

// Sorts values[0, count) by their bits from `low` up to `high` (those above are 0), keeping the
// order of values equal there, with scratch as room for as many; the sorted values end in
// *values (the two pointers may be swapped). A counting sort by the top 8 bits first spreads the
// values over 256 buckets in order (few enough places for the scattered writes to stay within
// the reach of the address cache), where a table probed at random would miss the cache on nearly
// every value; then each bucket, a few thousand values that stay in the cache, is sorted by the
// bits below with counting sorts of at most 9 bits, the lowest first. The pieces of `size`
// values are counted and then placed on the pool's participants: each piece's values of a
// bucket go after those of the pieces before it, so the result is that of one pass over all of
// them; the buckets are then shared among the participants.
void sortByUpperBits(std::uint64_t*& values, std::uint64_t*& scratch, std::uint32_t count, int low, int high,
                     std::uint32_t size, WorkerPool* pool) {
    constexpr int kTopBits = 8, kLowBits = 9;
    constexpr std::uint32_t kBuckets = 1u << kTopBits;
    const int topShift = std::max(low, high - kTopBits);
    const std::uint64_t topMask = (std::uint64_t{1} << (high - topShift)) - 1;
    const std::uint32_t pieces = pieceCount(count, size);
    std::vector<std::uint32_t> starts(std::size_t{pieces} * kBuckets);
    const std::uint64_t* from = values;
    std::uint64_t* to = scratch;
    forPieces(pool, count, size, [&](std::uint32_t first, std::uint32_t last, std::uint32_t piece) {
        std::uint32_t* bucket = starts.data() + std::size_t{piece} * kBuckets;
        std::fill(bucket, bucket + kBuckets, 0u);
        for (std::uint32_t i = first; i < last; ++i) ++bucket[(from[i] >> topShift) & topMask];
    });
    std::vector<std::uint32_t> bucketStart(kBuckets + 1, 0);  // where each bucket begins, and the end
    std::uint32_t at = 0;
    for (std::uint32_t b = 0; b < kBuckets; ++b) {
        bucketStart[b] = at;
        for (std::uint32_t p = 0; p < pieces; ++p) {
            const std::uint32_t n = starts[std::size_t{p} * kBuckets + b];
            starts[std::size_t{p} * kBuckets + b] = at;
            at += n;
        }
    }
    bucketStart[kBuckets] = at;
    forPieces(pool, count, size, [&](std::uint32_t first, std::uint32_t last, std::uint32_t piece) {
        std::uint32_t* bucket = starts.data() + std::size_t{piece} * kBuckets;
        for (std::uint32_t i = first; i < last; ++i) to[bucket[(from[i] >> topShift) & topMask]++] = from[i];
    });
    std::swap(values, scratch);
    const int rest = topShift - low;
    if (rest <= 0) return;
    // The same digits for every bucket, so that all of them end in the same array.
    const int passes = (rest + kLowBits - 1) / kLowBits, width = (rest + passes - 1) / passes;
    forPieces(pool, kBuckets, 1, [&](std::uint32_t first, std::uint32_t last, std::uint32_t) {
        for (std::uint32_t b = first; b < last; ++b) {
            const std::uint32_t begin = bucketStart[b], n = bucketStart[b + 1] - begin;
            std::uint64_t* in = values + begin;
            std::uint64_t* out = scratch + begin;
            for (int pass = 0; pass < passes; ++pass) {
                const int shift = low + pass * width;
                const std::uint64_t mask = (std::uint64_t{1} << std::min(width, topShift - shift)) - 1;
                std::uint32_t digit[1u << kLowBits] = {};
                for (std::uint32_t i = 0; i < n; ++i) ++digit[(in[i] >> shift) & mask];
                std::uint32_t place = 0;
                for (std::uint32_t d = 0; d <= mask; ++d) place += std::exchange(digit[d], place);
                for (std::uint32_t i = 0; i < n; ++i) out[digit[(in[i] >> shift) & mask]++] = in[i];
                std::swap(in, out);
            }
        }
    });
    if (passes % 2 != 0) std::swap(values, scratch);
}

VertexKey keyOf(const Vec3& position, const aiVector3D& normal, const TextureCoord2& uv, std::uint32_t colour) {
    VertexKey key;
    const float parts[8] = {position.x + 0.0f, position.y + 0.0f, position.z + 0.0f, normal.x + 0.0f,
                            normal.y + 0.0f,   normal.z + 0.0f,   uv.u + 0.0f,       uv.v + 0.0f};
    std::memcpy(key.bits, parts, sizeof parts);
    key.bits[8] = colour;
    return key;
}


// A colour channel 0..1 as a byte; not a number gives 255.
std::uint32_t channelByte(float c) {
    return std::isnan(c) ? 255u : static_cast<std::uint32_t>(std::lrint(std::clamp(c, 0.0f, 1.0f) * 255.0f));
}

// The first colour set's colour of vertex v as 0x00RRGGBB, white without one.
std::uint32_t vertexColourOf(const aiMesh& mesh, unsigned v) {
    if (mesh.mColors[0] == nullptr) return 0x00ffffffu;
    const aiColor4D& c = mesh.mColors[0][v];
    return channelByte(c.r) << 16 | channelByte(c.g) << 8 | channelByte(c.b);
}

// The first texture coordinate set's (u, v) of vertex v, (0, 0) without one; a coordinate that is
// not finite reads as 0.
TextureCoord2 vertexUVOf(const aiMesh& mesh, unsigned v) {
    if (mesh.mTextureCoords[0] == nullptr) return {0, 0};
    const aiVector3D& t = mesh.mTextureCoords[0][v];
    return {std::isfinite(t.x) ? t.x : 0.0f, std::isfinite(t.y) ? t.y : 0.0f};
}

struct Instance {
    const aiMesh* mesh;
    aiMatrix4x4 transform;
    bool identity;  // the transform is the identity, bit for bit
};

// The join's unit: a vertex of an instance that a triangle names.
struct Item {
    std::uint32_t instance, vertex;
};

// Where an item lies: its vertex under its instance's transform. Under the identity (most files'
// only transform) each coordinate comes out of the product as itself plus zero (a negative zero
// turns positive) whenever all three are finite, and a position with one that is not is refused
// either way: the sum is what the product gives, without its multiplications in each pass that
// places the corners.
Vec3 placedPosition(const std::vector<Instance>& instances, const Item& item) {
    const Instance& instance = instances[item.instance];
    const aiVector3D& v = instance.mesh->mVertices[item.vertex];
    if (instance.identity) return Vec3{v.x + 0.0f, v.y + 0.0f, v.z + 0.0f};
    const aiVector3D p = instance.transform * v;
    return Vec3{p.x, p.y, p.z};
}

// What the join's last passes read, held until they run.
struct JoinTail {
    std::vector<Instance> instances;
    std::unique_ptr<Item[]> items;
    std::unique_ptr<std::uint32_t[]> first;  // per item: the first item with its key
    std::vector<std::uint64_t> firstItems;   // per piece of items: the first items before it
    UnsetVector<Triangle> itemTriangles;     // the triangles, their corners naming items
};

// A joined scene's vertex positions and triangles, still to be written: their counts, and the
// routine that writes them in full into arrays of those sizes, with the look's vertex texture
// coordinates and colours (which the join sized).
struct JoinedArrays {
    std::uint64_t vertices = 0, triangles = 0;
    std::function<void(Vec3* vertices, Triangle* triangles, MeshLook& look)> write;
};

bool joinSceneArrays(const aiScene& scene, std::uint64_t hashBits, MeshGeometry& geometry, JoinedArrays& arrays,
                     std::string& reason, WorkerPool* pool);

// The hash bits joinScene keeps: all of them.
constexpr std::uint64_t kWholeHash = ~std::uint64_t{0};

// Every (mesh, accumulated node transform) pair of the node tree, walked without recursion so
// that a deep hierarchy cannot exhaust the stack. A node met again (a scene the library's check
// did not pass may link one twice) is walked once; missing meshes are passed over.
std::vector<Instance> meshInstances(const aiScene& scene) {
    const aiMatrix4x4 kIdentity;
    std::vector<Instance> instances;
    std::unordered_set<const aiNode*> walked;
    std::vector<std::pair<const aiNode*, aiMatrix4x4>> pending{{scene.mRootNode, aiMatrix4x4()}};
    while (!pending.empty()) {
        const auto [node, parent] = pending.back();
        pending.pop_back();
        if (!walked.insert(node).second) continue;
        const aiMatrix4x4 transform = parent * node->mTransformation;
        const bool identity = std::memcmp(&transform, &kIdentity, sizeof transform) == 0;
        for (unsigned i = 0; node->mMeshes != nullptr && i < node->mNumMeshes; ++i)
            if (node->mMeshes[i] < scene.mNumMeshes && scene.mMeshes[node->mMeshes[i]] != nullptr)
                instances.push_back({scene.mMeshes[node->mMeshes[i]], transform, identity});
        for (unsigned i = 0; node->mChildren != nullptr && i < node->mNumChildren; ++i)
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

// The import's answer as the worker process sends it: a 1 and padding to kArraysAt (so that the
// arrays, which the parent uses where they lie, are aligned), the counts, the arrays, the look and
// the notice; or a 0 and the reason.
constexpr std::size_t kCountsAt = 8, kArraysAt = kCountsAt + 3 * sizeof(std::uint64_t);

void encodeImport(bool ok, MeshGeometry& geometry, const JoinedArrays& arrays, const std::string& reason,
                  AnswerSink& bytes) {
    const std::uint8_t whole[kCountsAt] = {ok};
    if (!ok) {
        bytes.put(whole, 1);
        bytes.put(reason.data(), reason.size());
        return;
    }
    bytes.put(whole, sizeof whole);
    const std::uint64_t counts[3] = {arrays.vertices, arrays.triangles, static_cast<std::uint64_t>(geometry.up)};
    bytes.put(counts, sizeof counts);
    // The join writes the arrays straight into the answer (the look's vertex arrays it fills
    // then go after them).
    std::uint8_t* vertices = bytes.take(arrays.vertices * sizeof(Vec3));
    std::uint8_t* triangles = bytes.take(arrays.triangles * sizeof(Triangle));
    if (vertices != nullptr)
        arrays.write(reinterpret_cast<Vec3*>(vertices), reinterpret_cast<Triangle*>(triangles), geometry.look);
    encodeLook(geometry.look, geometry.notice, bytes);
}

// The object in the answer that encodeImport wrote, its arrays left in the answer (which the
// object then holds); false with the reason the worker gave, or because the answer is cut short.
bool decodeImport(const std::shared_ptr<const IsolatedAnswer>& answer, ImportedObject& object, std::string& reason) {
    const std::span<const std::uint8_t> bytes = answer->bytes();
    if (bytes.empty()) {
        reason = "the importer gave no answer";
        return false;
    }
    if (bytes[0] == 0) {
        reason.assign(bytes.begin() + 1, bytes.end());
        return false;
    }
    std::uint64_t counts[3];  // vertices, triangles, up axis
    if (bytes.size() < kArraysAt) {
        reason = "the importer's answer was cut short";
        return false;
    }
    std::memcpy(counts, bytes.data() + kCountsAt, sizeof counts);
    const std::uint64_t arraysEnd = kArraysAt + counts[0] * sizeof(Vec3) + counts[1] * sizeof(Triangle);
    if (counts[0] > kMaxMeshElements || counts[1] > kMaxMeshElements || counts[2] >= kUpAxisCount ||
        bytes.size() < arraysEnd) {
        reason = "the importer's answer was cut short";
        return false;
    }
    ImportedObject decoded;
    decoded.owner = answer;
    decoded.up = static_cast<int>(counts[2]);
    const std::uint8_t* at = bytes.data() + kArraysAt;
    decoded.vertices = {reinterpret_cast<const Vec3*>(at), counts[0]};
    decoded.triangles = {reinterpret_cast<const Triangle*>(at + counts[0] * sizeof(Vec3)), counts[1]};
    const std::uint8_t* look = bytes.data() + arraysEnd;
    if (!decodeLook(look, bytes.data() + bytes.size(), decoded.look, decoded.notice) ||
        look != bytes.data() + bytes.size()) {
        reason = "the importer's answer was cut short";
        return false;
    }
    object = std::move(decoded);
    return true;
}

// The up axis the scene's metadata names (FBX files carry it), else `otherwise`.
int sceneUpAxis(const aiScene& scene, int otherwise) {
    std::int32_t axis = 0, sign = 0;
    if (scene.mMetaData == nullptr || !scene.mMetaData->Get("UpAxis", axis) ||
        !scene.mMetaData->Get("UpAxisSign", sign))
        return otherwise;
    return upAxisOf(axis, sign).value_or(otherwise);
}

// The up axis of files of this format (lower-case extension) that name none: 3MF is Z-up by
// definition and the library hands its coordinates over unturned; the rest, kImportedUp.
int formatUpAxis(const std::string& extension) { return extension == "3mf" ? kUpPlusZ : kImportedUp; }

// What the lenient read took out of a scene.
struct Skipped {
    unsigned emptyMeshes = 0, brokenFaces = 0;
};

// "1 empty mesh skipped, 2 faces naming missing vertices skipped", or, when nothing of the
// triangles was taken out, what the library's check said.
std::string skippedNotice(const Skipped& skipped, const char* check) {
    const auto counted = [](unsigned n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many) + " skipped";
    };
    std::string notice;
    if (skipped.emptyMeshes > 0) notice = counted(skipped.emptyMeshes, "empty mesh", "empty meshes");
    if (skipped.brokenFaces > 0)
        notice += (notice.empty() ? "" : ", ") +
                  counted(skipped.brokenFaces, "face naming missing vertices", "faces naming missing vertices");
    return notice.empty() ? "opened past the importer's check: " + oneLine(check) : notice;
}

// Makes a scene the library's check refused fit for triangulating and joining: faces that name
// missing vertices (or have none) are taken out, each mesh's primitive types are counted from its
// faces again, and meshes without vertices or faces are counted (the join passes over them).
Skipped dropBrokenParts(aiScene& scene) {
    Skipped skipped;
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        aiMesh* mesh = scene.mMeshes != nullptr ? scene.mMeshes[m] : nullptr;
        if (mesh == nullptr || mesh->mVertices == nullptr || mesh->mFaces == nullptr || mesh->mNumVertices == 0 ||
            mesh->mNumFaces == 0) {
            if (mesh != nullptr) mesh->mNumFaces = 0;
            ++skipped.emptyMeshes;
            continue;
        }
        unsigned kept = 0, types = 0;
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            aiFace& face = mesh->mFaces[f];
            bool whole = face.mNumIndices > 0 && face.mIndices != nullptr;
            for (unsigned c = 0; whole && c < face.mNumIndices; ++c) whole = face.mIndices[c] < mesh->mNumVertices;
            if (!whole) {
                ++skipped.brokenFaces;
                continue;
            }
            types |= face.mNumIndices == 1   ? aiPrimitiveType_POINT
                     : face.mNumIndices == 2 ? aiPrimitiveType_LINE
                     : face.mNumIndices == 3 ? aiPrimitiveType_TRIANGLE
                                             : aiPrimitiveType_POLYGON;
            // Swapping keeps every face's index array owned by exactly one face of the array.
            if (kept != f) std::swap(mesh->mFaces[kept], face);
            ++kept;
        }
        mesh->mNumFaces = kept;
        mesh->mPrimitiveTypes = types;
        if (kept == 0) ++skipped.emptyMeshes;
    }
    return skipped;
}

// The scene read(steps) gives, the library's check included. When only that check refuses it,
// the file is read again without it, its broken parts dropped (a notice for geometry names them)
// and then triangulated; null with the library's reason when neither read gives a scene.
template <typename Read>
const aiScene* readLeniently(Assimp::Importer& importer, const Read& read, std::string& notice,
                             std::string& reason) {
    if (const aiScene* scene = read(kImportSteps)) return scene;
    const std::string check = importer.GetErrorString();
    if (check.find(kValidationFailed) == std::string::npos) {
        reason = libraryReason(check.c_str());
        return nullptr;
    }
    auto* scene = const_cast<aiScene*>(read(0u));  // the importer's own, ours to mend
    if (scene == nullptr) {
        reason = libraryReason(check.c_str());
        return nullptr;
    }
    notice = skippedNotice(dropBrokenParts(*scene), check.c_str());
    const aiScene* triangulated = importer.ApplyPostProcessing(aiProcess_Triangulate);
    if (triangulated == nullptr) reason = libraryReason(importer.GetErrorString());
    return triangulated;
}

// The geometry and the look of the scene read gives, leniently, with its notice (what was
// skipped, the images that could not be used) and the up axis of its metadata or of its format
// (extension: the file's, lower case); the images a scene names are looked for in folder. False
// with a reason. With `arrays`, the geometry's vertices and triangles are left to arrays.write.
template <typename Read>
bool importWith(Assimp::Importer& importer, const Read& read, const std::string& extension,
                const std::string& folder, MeshGeometry& geometry, std::string& reason, WorkerPool* pool = nullptr,
                JoinedArrays* arrays = nullptr) {
    std::string notice;
    const aiScene* scene = readLeniently(importer, read, notice, reason);
    if (scene == nullptr ||
        !(arrays != nullptr ? joinSceneArrays(*scene, kWholeHash, geometry, *arrays, reason, pool)
                            : joinScene(*scene, geometry, reason, pool)))
        return false;
    geometry.up = sceneUpAxis(*scene, formatUpAxis(extension));
    readSceneLook(*scene, folder, geometry.look, notice);
    geometry.notice = std::move(notice);
    return true;
}

// The folder of a file's path ("" for a bare name), where the files a scene names are looked for.
std::string folderOfFile(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

// The importer gets this long for a file of `bytes`: 10 s and one more per MiB.
int importSeconds(std::uint64_t bytes) {
    return 10 + static_cast<int>(std::min<std::uint64_t>(bytes >> 20, kMaxWholeFileBytes >> 20));
}

}  // namespace

bool joinScene(const aiScene& scene, MeshGeometry& geometry, std::string& reason, WorkerPool* pool) {
    return joinSceneWithHashBits(scene, kWholeHash, geometry, reason, pool);
}

bool joinSceneWithHashBits(const aiScene& scene, std::uint64_t hashBits, MeshGeometry& geometry,
                           std::string& reason, WorkerPool* pool) {
    MeshGeometry joined;
    JoinedArrays arrays;
    if (!joinSceneArrays(scene, hashBits, joined, arrays, reason, pool)) return false;
    joined.vertices.resize(arrays.vertices);
    joined.triangles.resize(arrays.triangles);
    arrays.write(joined.vertices.data(), joined.triangles.data(), joined.look);
    geometry = std::move(joined);
    return true;
}

namespace {

// Joins the triangles of every instance into one mesh, placing each corner by its instance's
// transform and merging corners that VertexKey calls the same, with each triangle's material and
// each vertex's colour and texture coordinate. Sorting the corners by hash instead of probing a
// table keeps the memory traffic in order: a file whose every corner is its own vertex (an STL
// has a normal per face only) joins millions of them without a cache miss each. The positions
// and the triangles are left to arrays.write, so that they can be written where they are wanted;
// geometry has the rest, its look's vertex arrays sized for arrays.write.
bool joinSceneArrays(const aiScene& scene, std::uint64_t hashBits, MeshGeometry& geometry, JoinedArrays& arrays,
                     std::string& reason, WorkerPool* pool) {
    if (scene.mRootNode == nullptr) {
        reason = kNoTriangles;
        return false;
    }
    const auto tail = std::make_shared<JoinTail>();
    tail->instances = meshInstances(scene);
    const std::vector<Instance>& instances = tail->instances;
    std::uint64_t triangleTotal = 0, vertexTotal = 0;
    std::vector<std::uint32_t> trianglesOf(instances.size());  // per instance: its faces that are triangles
    for (std::size_t i = 0; i < instances.size(); ++i) {
        const aiMesh& mesh = *instances[i].mesh;
        vertexTotal += mesh.mNumVertices;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) trianglesOf[i] += isTriangle(mesh.mFaces[f]);
        triangleTotal += trianglesOf[i];
    }
    if (triangleTotal == 0) {
        reason = kNoTriangles;
        return false;
    }
    if (triangleTotal > kMaxMeshElements) {
        reason = tooManyReason(vertexTotal, triangleTotal);
        return false;
    }

    bool colours = false, uvs = false;
    for (const Instance& instance : instances) {
        colours = colours || instance.mesh->mColors[0] != nullptr;
        uvs = uvs || instance.mesh->mTextureCoords[0] != nullptr;
    }
    // The join's unit is an item: a vertex of an instance that a triangle names, numbered in the
    // order the triangles first name them. Items with the same key are one vertex, numbered in
    // the order of their first items: the items are sorted by their keys' hashes (equal hashes
    // keep that order), runs of equal hashes are told apart by their keys, and a last pass in
    // item order numbers the vertices.
    // Left unset, as the triangles: each is written before it is read.
    const std::uint64_t itemBound = std::min<std::uint64_t>(vertexTotal, 3 * triangleTotal);
    tail->items.reset(new Item[itemBound]);
    Item* const items = tail->items.get();
    std::uint64_t itemCount = 0, triangleCount = 0;
    MeshGeometry joined;
    UnsetVector<Triangle>& itemTriangles = tail->itemTriangles;
    itemTriangles.resize(triangleTotal);
    joined.look.triangleMaterials.reserve(triangleTotal);
    std::vector<std::uint32_t> itemOf;  // per vertex of the current instance: its item, or kNone
    constexpr std::uint32_t kNone = 0xffffffffu;
    const auto finite = [](const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
    const auto keyOfItem = [&](const Item& item) {
        const aiMesh& mesh = *instances[item.instance].mesh;
        return keyOf(placedPosition(instances, item), mesh.mNormals != nullptr ? mesh.mNormals[item.vertex] : aiVector3D(),
                     vertexUVOf(mesh, item.vertex), vertexColourOf(mesh, item.vertex));
    };
    constexpr char kNotFinite[] = "a coordinate is not a finite number";
    // Numbers the items of instance i (its corners swapped when mirrored) where every face is a
    // triangle naming vertices 3f, 3f + 1 and 3f + 2 (the library gives STL and OBJ files so):
    // each vertex is then named once, in order, and its items and triangles follow from the face
    // numbers, written on the pool's participants. False when some face is not so (nothing is
    // then counted, and the loop below numbers the instance); true otherwise, with `bad` set when
    // a coordinate is not finite, as the loop would find it first.
    const auto numberInOrder = [&](std::uint32_t i, bool mirrored, bool& bad) {
        const aiMesh& mesh = *instances[i].mesh;
        const std::uint32_t faces = mesh.mNumFaces;
        if (trianglesOf[i] != faces || std::uint64_t{3} * faces > mesh.mNumVertices ||
            itemCount + std::uint64_t{3} * faces > kNone)
            return false;
        const std::uint32_t size = pieceSizeFor(pool, faces);
        // Per piece: whether a face is not in order, and the first face with a coordinate that is
        // not finite (faces when none); a piece stops at either.
        std::vector<std::uint8_t> outOfOrder(pieceCount(faces, size), 0);
        std::vector<std::uint32_t> firstBad(outOfOrder.size(), faces);
        forPieces(pool, faces, size, [&](std::uint32_t begin, std::uint32_t end, std::uint32_t piece) {
            for (std::uint32_t f = begin; f < end; ++f) {
                const aiFace& face = mesh.mFaces[f];
                const std::uint32_t v = 3 * f;
                if (face.mIndices[0] != v || face.mIndices[1] != v + 1 || face.mIndices[2] != v + 2) {
                    outOfOrder[piece] = 1;
                    return;
                }
                const auto k = static_cast<std::uint32_t>(itemCount + v);
                for (std::uint32_t c = 0; c < 3; ++c) {
                    items[k + c] = {i, v + c};
                    if (!finite(placedPosition(instances, items[k + c]))) {
                        firstBad[piece] = f;
                        return;
                    }
                }
                itemTriangles[triangleCount + f] = mirrored ? Triangle{{k, k + 2, k + 1}} : Triangle{{k, k + 1, k + 2}};
            }
        });
        // A face out of order before the first bad one changes which error comes first.
        for (std::size_t p = 0; p < outOfOrder.size(); ++p) {
            if (outOfOrder[p]) return false;
            if (firstBad[p] < faces) {
                bad = true;
                return true;
            }
        }
        itemCount += std::uint64_t{3} * faces;
        triangleCount += faces;
        joined.look.triangleMaterials.insert(joined.look.triangleMaterials.end(), faces, mesh.mMaterialIndex);
        return true;
    };
    for (std::uint32_t i = 0; i < instances.size(); ++i) {
        const aiMesh& mesh = *instances[i].mesh;
        // A transform that mirrors (negative determinant) turns every triangle's corner order
        // round: swapping two corners keeps the copy facing outwards like the original.
        const bool mirrored = instances[i].transform.Determinant() < 0;
        bool bad = false;
        if (numberInOrder(i, mirrored, bad)) {
            if (!bad) continue;
            reason = kNotFinite;
            return false;
        }
        itemOf.assign(mesh.mNumVertices, kNone);
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            if (!isTriangle(face)) continue;
            Triangle corners;
            for (int c = 0; c < 3; ++c) {
                const unsigned v = face.mIndices[c];
                if (v >= mesh.mNumVertices) {
                    reason = "a face names a vertex that does not exist";
                    return false;
                }
                if (itemOf[v] == kNone) {
                    const Item item{i, v};
                    if (!finite(placedPosition(instances, item))) {
                        reason = kNotFinite;
                        return false;
                    }
                    if (itemCount >= kNone) {
                        reason = tooManyReason(itemCount, triangleTotal);
                        return false;
                    }
                    itemOf[v] = static_cast<std::uint32_t>(itemCount);
                    items[itemCount++] = item;
                }
                corners.v[c] = itemOf[v];
            }
            if (mirrored) std::swap(corners.v[1], corners.v[2]);
            itemTriangles[triangleCount++] = corners;
            joined.look.triangleMaterials.push_back(mesh.mMaterialIndex);
        }
    }

    // Each item's number in the low bits and as much of its key's hash as fits above, sorted by
    // the hash: items with the same key meet in one run, in item order. The first item of a run
    // stands for the run's key; a pass in item order then checks every item against the first
    // of its run (mostly a recent item, still in the cache), and only where a hash was shared by
    // different keys is the run searched for the first item with the same key.
    const auto count = static_cast<std::uint32_t>(itemCount);
    // The passes below share their work among the pool's participants in pieces of a fixed
    // size, a few per participant; without a pool each is one piece.
    const std::uint32_t size =
        pool != nullptr && pool->participants() > 1
            ? std::max(kPieceElements, pieceCount(count, 4 * static_cast<std::uint32_t>(pool->participants())))
            : std::max(count, 1u);
    const std::uint32_t pieces = pieceCount(count, size);
    int itemBits = 1;
    while (itemBits < 32 && (std::uint64_t{1} << itemBits) < itemCount) ++itemBits;
    const std::uint64_t itemMask = (std::uint64_t{1} << itemBits) - 1;
    // The hash's top itemBits + 11 bits are kept (all 64 - itemBits at most): different keys
    // then share a hash for one item in a few thousand or fewer, which the check of the runs
    // sorts out at little cost, and each bit less is less work for the sort.
    const int highBit = std::min(64, 2 * itemBits + 11);
    // Left unset: each pass writes every element before it is read.
    std::unique_ptr<std::uint64_t[]> orderArray(new std::uint64_t[count]), scratchArray(new std::uint64_t[count]);
    std::uint64_t* order = orderArray.get();
    std::uint64_t* scratch = scratchArray.get();
    const auto hashOf = [&](const VertexKey& key) { return ((keyHash(key) & hashBits) >> (64 - highBit)) & ~itemMask; };
    forPieces(pool, count, size, [&](std::uint32_t begin, std::uint32_t end, std::uint32_t) {
        for (std::uint32_t k = begin; k < end; ++k) order[k] = hashOf(keyOfItem(items[k])) | k;
    });
    sortByUpperBits(order, scratch, count, itemBits, highBit, size, pool);
    // The sort's room goes now, and the sorted hashes once the runs are resolved: a worker's heap
    // keeps the pages of the blocks it frees for the next ones (makeHeapAhead), so that the first
    // items and the vertex numbers take no fresh pages.
    const auto arrayOf = [&](const std::uint64_t* values) -> std::unique_ptr<std::uint64_t[]>& {
        return values == orderArray.get() ? orderArray : scratchArray;
    };
    arrayOf(scratch).reset();
    const auto hashAt = [&](std::uint32_t at) { return order[at] & ~itemMask; };
    const auto itemAt = [&](std::uint32_t at) { return static_cast<std::uint32_t>(order[at] & itemMask); };
    // first[k]: the first item with item k's key (k itself for the first one); at first the
    // first item of k's run of equal hashes (a piece that starts inside a run looks back to its
    // start).
    tail->first.reset(new std::uint32_t[count]);
    std::uint32_t* first = tail->first.get();
    forPieces(pool, count, size, [&](std::uint32_t begin, std::uint32_t end, std::uint32_t) {
        std::uint32_t start = begin;
        while (start > 0 && hashAt(start - 1) == hashAt(begin)) --start;
        std::uint32_t lead = itemAt(start);
        for (std::uint32_t at = begin; at < end; ++at) {
            if (at > begin && hashAt(at) != hashAt(at - 1)) lead = itemAt(at);
            first[itemAt(at)] = lead;
        }
    });
    // Items whose key is not that of their run's first item (a hash that different keys share),
    // found on the participants and then, in item order, given the first item of the run with
    // their key among the run's items before them (those of the earlier ones are then right).
    std::vector<std::vector<std::uint32_t>> mismatched(pieces);
    forPieces(pool, count, size, [&](std::uint32_t begin, std::uint32_t end, std::uint32_t piece) {
        for (std::uint32_t k = begin; k < end; ++k)
            if (first[k] != k && !(keyOfItem(items[first[k]]) == keyOfItem(items[k]))) mismatched[piece].push_back(k);
    });
    for (const std::vector<std::uint32_t>& list : mismatched)
        for (const std::uint32_t k : list) {
            const VertexKey key = keyOfItem(items[k]);
            const std::uint64_t hash = hashOf(key);
            auto at = static_cast<std::uint32_t>(
                std::lower_bound(order, order + count, hash,
                                 [&](std::uint64_t v, std::uint64_t h) { return (v & ~itemMask) < h; }) -
                order);
            first[k] = k;
            for (; at < count && hashAt(at) == hash && itemAt(at) < k; ++at) {
                const std::uint32_t j = itemAt(at);
                if (first[j] == j && keyOfItem(items[j]) == key) {
                    first[k] = j;
                    break;
                }
            }
        }
    arrayOf(order).reset();
    // The vertices, numbered in item order: each piece's first items count from the number of
    // those in the pieces before it.
    std::vector<std::uint64_t>& firstItems = tail->firstItems;
    firstItems.assign(pieces + 1, 0);
    forPieces(pool, count, size, [&](std::uint32_t begin, std::uint32_t end, std::uint32_t piece) {
        std::uint64_t n = 0;
        for (std::uint32_t k = begin; k < end; ++k) n += first[k] == k;
        firstItems[piece + 1] = n;
    });
    for (std::uint32_t p = 0; p < pieces; ++p) firstItems[p + 1] += firstItems[p];
    const std::uint64_t vertexCount = firstItems[pieces];
    if (vertexCount > kMaxMeshElements) {
        reason = tooManyReason(vertexCount, triangleTotal);
        return false;
    }

    if (uvs) joined.look.vertexUVs.resize(vertexCount);
    if (colours) joined.look.vertexColours.resize(vertexCount);
    const auto triangles = static_cast<std::uint32_t>(triangleCount);
    arrays.vertices = vertexCount;
    arrays.triangles = triangles;
    // vertexOf[k]: item k's vertex, first set for the first items (with their vertices), then for
    // the others from their first item's.
    arrays.write = [tail, count, size, triangles, uvs, colours, pool](Vec3* vertices, Triangle* corners,
                                                                       MeshLook& look) {
        const Item* items = tail->items.get();
        const std::uint32_t* first = tail->first.get();
        std::unique_ptr<std::uint32_t[]> vertexArray(new std::uint32_t[count]);
        std::uint32_t* vertexOf = vertexArray.get();
        forPieces(pool, count, size, [&](std::uint32_t begin, std::uint32_t end, std::uint32_t piece) {
            auto v = static_cast<std::uint32_t>(tail->firstItems[piece]);
            for (std::uint32_t k = begin; k < end; ++k) {
                if (first[k] != k) continue;
                const aiMesh& mesh = *tail->instances[items[k].instance].mesh;
                vertices[v] = placedPosition(tail->instances, items[k]);
                if (uvs) look.vertexUVs[v] = vertexUVOf(mesh, items[k].vertex);
                if (colours) look.vertexColours[v] = vertexColourOf(mesh, items[k].vertex);
                vertexOf[k] = v++;
            }
        });
        forPieces(pool, count, size, [&](std::uint32_t begin, std::uint32_t end, std::uint32_t) {
            for (std::uint32_t k = begin; k < end; ++k)
                if (first[k] != k) vertexOf[k] = vertexOf[first[k]];
        });
        forPieces(pool, triangles, pieceSizeFor(pool, triangles), [&](std::uint32_t begin, std::uint32_t end, std::uint32_t) {
            for (std::uint32_t t = begin; t < end; ++t)
                for (int c = 0; c < 3; ++c) corners[t].v[c] = vertexOf[tail->itemTriangles[t].v[c]];
        });
    };
    joined.up = sceneUpAxis(scene, kImportedUp);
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

bool importMeshFile(const std::string& path, ImportedObject& object, std::string& reason,
                    const std::atomic<bool>* cancel, PagesAhead* ahead) {
    // The library's parsers run in a worker process: some malformed files make them crash or
    // loop for ever, and the program must outlive that.
    const std::uint64_t fileSize = fileBytes(path);
    const auto work = [&path, fileSize] {
        // Never deleted: the worker process ends as soon as it has handed back its answer, and
        // taking the library's scene apart (or the geometry) first would only make the answer
        // later. The pool's threads start first: a thread started while others make pages waits
        // for them (both change the process's mappings), some 40 ms for a pool on a 50 MB file.
        auto& pool = *new WorkerPool(isolatedThreadCount());  // for the join and the answer
        // The library's parse, on this thread, takes about four bytes of memory per byte of the
        // file (STL, GLB, PLY and OBJ files alike): the other threads make its pages meanwhile,
        // for at most half the memory the worker may take, and the parent hears when their cores
        // are idle.
        constexpr std::uint64_t kParseBytesPerFileByte = 4;
        if (fileSize > 0) {
            const std::uint64_t ahead = std::min(kParseBytesPerFileByte * fileSize, isolatedMemory() / 2);
            const auto idle = [] { tellParent(WorkerNews::kThreadsIdle); };
            for (std::thread& helper : makeHeapAhead(static_cast<std::size_t>(ahead), isolatedThreadCount() - 1, idle))
                helper.detach();
        }
        Assimp::Importer& importer = *new Assimp::Importer;
        importer.SetIOHandler(new RegularFileSystem);  // the importer owns it
        auto& imported = *new MeshGeometry;
        auto& arrays = *new JoinedArrays;
        auto& why = *new std::string;
        const bool ok = importWith(
            importer,
            [&](unsigned steps) {
                const aiScene* scene = importer.ReadFile(path, steps);
                tellParent(WorkerNews::kThreadsBusy);  // the join takes the pool
                return scene;
            },
            lowerExtension(path), folderOfFile(path), imported, why, &pool, &arrays);
        return AnswerWriter([ok, &imported, &arrays, &why](AnswerSink& sink) { encodeImport(ok, imported, arrays, why, sink); });
    };
    // While the worker's parse runs alone, the cores of its idle threads make this process's
    // pages ahead, until the worker takes them all again (for good: news of idle threads that
    // comes after that is too late).
    const auto onNews = [ahead](WorkerNews news) {
        if (ahead == nullptr) return;
        if (news == WorkerNews::kThreadsIdle)
            ahead->make(isolatedThreadCount() - 1);
        else
            ahead->stop();
    };
    IsolatedAnswer answer;
    const bool answered = runIsolated(work, {importSeconds(fileSize), isolatedMemory()}, answer, reason, cancel, onNews);
    if (ahead != nullptr) ahead->stop();
    if (!answered) {
        reason = "the importer " + reason;
        return false;
    }
    return decodeImport(std::make_shared<const IsolatedAnswer>(std::move(answer)), object, reason);
}

bool importMeshMemory(const std::uint8_t* data, std::size_t size, const std::string& extension,
                      MeshGeometry& geometry, std::string& reason) {
    Assimp::Importer importer;
    importer.SetIOHandler(new RegularFileSystem);
    return importWith(
        importer, [&](unsigned steps) { return importer.ReadFileFromMemory(data, size, steps, extension.c_str()); },
        extension, "", geometry, reason);
}

}  // namespace ostrevan
