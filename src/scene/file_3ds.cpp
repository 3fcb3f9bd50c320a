#include "scene/file_3ds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/files.h"

namespace ostrevan {

namespace {

constexpr std::uint16_t kMainChunk = 0x4d4d;
constexpr std::uint16_t kEditorChunk = 0x3d3d;
constexpr std::uint16_t kNamedObject = 0x4000;
constexpr std::uint16_t kTriangleMesh = 0x4100;
constexpr std::uint16_t kVertexList = 0x4110;
constexpr std::uint16_t kFaceList = 0x4120;
constexpr std::uint32_t kHeaderSize = 6;
constexpr std::uint32_t kListHeaderSize = kHeaderSize + 2;  // a list's chunk header and 16-bit count
constexpr std::uint32_t kVertexRecordSize = 12;              // three floats
constexpr std::uint32_t kFaceRecordSize = 8;                 // three 16-bit corners and the flags
constexpr std::uint32_t kMaxObjectCount = 65535;  // a list's count is 16-bit

// Positions are 64-bit so that position + length never wraps.
struct Image {
    const std::uint8_t* bytes;
    std::uint64_t size;

    std::uint16_t u16(std::uint64_t at) const {
        return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
    }
    std::uint32_t u32(std::uint64_t at) const {
        return static_cast<std::uint32_t>(u16(at)) | static_cast<std::uint32_t>(u16(at + 2)) << 16;
    }
};

struct Chunk {
    std::uint64_t at, end;
    std::uint16_t id;
};

enum class Found { yes, absent, broken };

// Reads the chunk header at `at`, which must lie with the whole chunk inside `limit`.
bool chunkAt(const Image& image, std::uint64_t at, std::uint64_t limit, Chunk& chunk) {
    if (at + kHeaderSize > limit) return false;
    const std::uint32_t length = image.u32(at + 2);
    if (length < kHeaderSize || at + length > limit) return false;
    chunk = {at, at + length, image.u16(at)};
    return true;
}

// Passes over chunks from `at` until one has the wanted id; the search stays inside `limit`.
Found findChunk(const Image& image, std::uint64_t at, std::uint64_t limit, std::uint16_t id,
                Chunk& chunk) {
    while (at < limit) {
        if (!chunkAt(image, at, limit, chunk)) return Found::broken;
        if (chunk.id == id) return Found::yes;
        at = chunk.end;
    }
    return Found::absent;
}

// Where the walk stores what it reads; null arrays when only counting. Every vertex and face
// takes at least 8 bytes of an image below 4 GiB, so the totals fit 32 bits.
struct Sink {
    Vec3* vertices = nullptr;
    Triangle* triangles = nullptr;
    std::uint32_t vertexRoom = 0, triangleRoom = 0;
};

struct Totals {
    std::uint32_t vertices = 0, triangles = 0;
};

// The object walk shared by counting and reading. It is flat: after the editor chunk's header it
// goes from chunk to chunk to the end of the main chunk, so a face list's sub-chunks, the
// keyframer and anything else are passed over one by one.
bool walk(const ObjectImage& objectImage, Sink sink, Totals& totals) {
    const Image image{objectImage.bytes.data(),
                      std::min<std::uint64_t>(objectImage.size, objectImage.bytes.size())};
    if (image.size < kHeaderSize || image.u16(0) != kMainChunk) return false;
    const std::uint64_t end = image.u32(2);
    if (end != objectImage.size || end > image.size) return false;

    Chunk chunk;
    if (findChunk(image, kHeaderSize, end, kEditorChunk, chunk) != Found::yes) return false;
    std::uint64_t at = chunk.at + kHeaderSize;
    std::uint32_t vertexBase = 0;
    while (at < end) {
        Chunk object;
        if (!chunkAt(image, at, end, object)) return false;
        if (object.id != kNamedObject) {
            at = object.end;
            continue;
        }
        // The name runs up to and including a NUL inside the object.
        std::uint64_t p = object.at + kHeaderSize;
        while (p < object.end && image.bytes[p] != 0) ++p;
        if (p == object.end) return false;
        ++p;

        Chunk mesh, vertexList, faceList;
        Found found = findChunk(image, p, object.end, kTriangleMesh, mesh);
        if (found == Found::broken) return false;
        if (found == Found::absent) {  // a light, a camera: no geometry
            at = object.end;
            continue;
        }
        found = findChunk(image, mesh.at + kHeaderSize, mesh.end, kVertexList, vertexList);
        if (found == Found::broken) return false;
        if (found == Found::absent) {
            at = object.end;
            continue;
        }
        if (vertexList.end - vertexList.at < kListHeaderSize) return false;
        const std::uint32_t n = image.u16(vertexList.at + kHeaderSize);
        const std::uint64_t vertexRecords = vertexList.at + kListHeaderSize;
        if (vertexRecords + std::uint64_t{kVertexRecordSize} * n > vertexList.end) return false;
        if (sink.vertices && totals.vertices + n > sink.vertexRoom) return false;
        for (std::uint32_t i = 0; i < n; ++i) {
            Vec3 v;
            std::memcpy(&v, image.bytes + vertexRecords + std::uint64_t{kVertexRecordSize} * i, sizeof v);
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
            if (sink.vertices) sink.vertices[totals.vertices + i] = v;
        }
        totals.vertices += n;
        at = vertexRecords + std::uint64_t{kVertexRecordSize} * n;

        // Chunks of other ids (mapping coordinates, the local axes) may stand between the lists.
        found = findChunk(image, at, mesh.end, kFaceList, faceList);
        if (found == Found::broken) return false;
        if (found == Found::yes) {
            if (faceList.end - faceList.at < kListHeaderSize) return false;
            const std::uint32_t m = image.u16(faceList.at + kHeaderSize);
            const std::uint64_t faceRecords = faceList.at + kListHeaderSize;
            if (faceRecords + std::uint64_t{kFaceRecordSize} * m > faceList.end) return false;
            if (sink.triangles && totals.triangles + m > sink.triangleRoom) return false;
            for (std::uint32_t j = 0; j < m; ++j) {
                const std::uint64_t record = faceRecords + std::uint64_t{kFaceRecordSize} * j;
                Triangle t;
                for (int k = 0; k < 3; ++k) {
                    const std::uint32_t index = image.u16(record + 2 * k);
                    if (index >= n) return false;
                    t.v[k] = index + vertexBase;
                }
                if (sink.triangles) sink.triangles[totals.triangles + j] = t;
            }
            totals.triangles += m;
            at = faceRecords + std::uint64_t{kFaceRecordSize} * m;
        }
        vertexBase += n;
    }
    return totals.triangles > 0;
}

void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

void putFloat(std::vector<std::uint8_t>& out, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put32(out, bits);
}

void patch32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) out[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

// Appends one named object of `vertexCount` vertices, vertex i being the positions entry
// vertexOf(i), and the triangles first .. last - 1 with each corner renumbered by cornerOf.
template <typename VertexOf, typename CornerOf>
void putObject(std::vector<std::uint8_t>& out, const std::string& name, std::uint32_t vertexCount,
               VertexOf vertexOf, const Mesh& mesh, const Vec3* positions, std::uint32_t first, std::uint32_t last,
               CornerOf cornerOf) {
    const std::uint32_t faces = last - first;
    const std::uint32_t vertexList = kListHeaderSize + kVertexRecordSize * vertexCount,
                        faceList = kListHeaderSize + kFaceRecordSize * faces;
    const std::uint32_t triangleMesh = kHeaderSize + vertexList + faceList;
    put16(out, kNamedObject);
    put32(out, kHeaderSize + static_cast<std::uint32_t>(name.size()) + 1 + triangleMesh);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    put16(out, kTriangleMesh);
    put32(out, triangleMesh);
    put16(out, kVertexList);
    put32(out, vertexList);
    put16(out, vertexCount);
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        const Vec3& v = positions[vertexOf(i)];
        putFloat(out, v.x);
        putFloat(out, v.y);
        putFloat(out, v.z);
    }
    put16(out, kFaceList);
    put32(out, faceList);
    put16(out, faces);
    for (std::uint32_t j = first; j < last; ++j) {
        for (int k = 0; k < 3; ++k) put16(out, cornerOf(mesh.triangles[j].v[k]));
        put16(out, 0);  // flags
    }
}

// Appends the mesh as objects "Object01", "Object02" ... of at most 65535 vertices and faces:
// the triangles in order, each object taking as many as fit, with the vertices they use in order
// of first use (a vertex shared across objects is repeated in each). One pass with a per-vertex
// mark of the object that last took it. False when the file would reach 4 GiB.
bool splitIntoObjects(std::vector<std::uint8_t>& out, const Mesh& mesh, const Vec3* positions) {
    constexpr std::uint32_t kNone = 0xffffffffu;
    std::vector<std::uint32_t> owner(mesh.vertexCount, kNone), local(mesh.vertexCount);
    std::vector<std::uint32_t> order;
    order.reserve(kMaxObjectCount);
    std::uint32_t first = 0;
    for (std::uint32_t object = 0; first < mesh.triangleCount; ++object) {
        order.clear();
        std::uint32_t last = first;
        for (; last < mesh.triangleCount && last - first < kMaxObjectCount; ++last) {
            const std::uint32_t* c = mesh.triangles[last].v;
            const std::size_t fresh = (owner[c[0]] != object) + (owner[c[1]] != object && c[1] != c[0]) +
                                      (owner[c[2]] != object && c[2] != c[0] && c[2] != c[1]);
            if (order.size() + fresh > kMaxObjectCount) break;
            for (int k = 0; k < 3; ++k) {
                if (owner[c[k]] == object) continue;
                owner[c[k]] = object;
                local[c[k]] = static_cast<std::uint32_t>(order.size());
                order.push_back(c[k]);
            }
        }
        if (out.size() + 64 + kVertexRecordSize * order.size() + kFaceRecordSize * std::size_t{last - first} > 0xffffffffu) return false;
        const std::string name = (object < 9 ? "Object0" : "Object") + std::to_string(object + 1);
        putObject(
            out, name, static_cast<std::uint32_t>(order.size()), [&](std::uint32_t i) { return order[i]; }, mesh, positions,
            first, last, [&](std::uint32_t v) { return local[v]; });
        first = last;
    }
    return true;
}

}  // namespace

bool count3dsImage(const ObjectImage& image, Mesh& mesh) {
    mesh.vertexCount = 0;
    mesh.triangleCount = 0;
    Totals totals;
    if (!walk(image, Sink{}, totals)) return false;
    mesh.vertexCount = totals.vertices;
    mesh.triangleCount = totals.triangles;
    return true;
}

bool read3dsImage(const ObjectImage& image, Mesh& mesh) {
    if (!mesh.vertices || !mesh.triangles) return false;
    const Sink sink{mesh.vertices, mesh.triangles, mesh.vertexCount, mesh.triangleCount};
    mesh.vertexCount = 0;
    mesh.triangleCount = 0;
    Totals totals;
    if (!walk(image, sink, totals)) return false;
    mesh.vertexCount = totals.vertices;
    mesh.triangleCount = totals.triangles;
    return true;
}

std::vector<std::uint8_t> build3dsFile(const Mesh& mesh, const Vec3* positions) {
    const std::uint32_t nv = mesh.vertexCount, nt = mesh.triangleCount;
    std::vector<std::uint8_t> out;
    put16(out, kMainChunk);
    put32(out, 0);  // both lengths are filled in at the end
    put16(out, kEditorChunk);
    put32(out, 0);
    if (nv <= kMaxObjectCount && nt <= kMaxObjectCount) {
        out.reserve(41 + kVertexRecordSize * std::size_t{nv} + kFaceRecordSize * std::size_t{nt});
        const auto same = [](std::uint32_t i) { return i; };
        putObject(out, "", nv, same, mesh, positions, 0, nt, same);
    } else if (!splitIntoObjects(out, mesh, positions)) {
        return {};
    }
    if (out.size() > 0xffffffffu) return {};
    patch32(out, 2, static_cast<std::uint32_t>(out.size()));
    patch32(out, 8, static_cast<std::uint32_t>(out.size() - 6));
    return out;
}

bool write3dsFile(const Mesh& mesh, const Vec3* positions, const std::string& path, std::string* reason) {
    const std::vector<std::uint8_t> bytes = build3dsFile(mesh, positions);
    if (bytes.empty() && reason) *reason = "the object is too large for the 3DS format";
    return !bytes.empty() && writeWholeFile(path, bytes.data(), bytes.size(), reason);
}

}  // namespace ostrevan
