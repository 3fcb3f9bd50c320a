#include "modelling/subdivision.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "modelling/matrix_inverse.h"
#include "render/perspective.h"
#include "platform/pages.h"
#include "scene/placement.h"

namespace ostrevan {

namespace {

// The edge list, looked up by unordered vertex pair. A linear search from the newest record
// would give the same answers, since an edge is recorded only when it is not yet there: each
// pair has at most one record. A hash table finds it in constant time instead.
struct EdgeTable {
    struct Slot {
        std::uint64_t key;       // smaller vertex in the high half, larger in the low half
        std::uint32_t midpoint;  // midpoint vertex + 1; 0 marks an empty slot
    };
    PageArray<Slot> slots;
    std::uint32_t mask = 0;

    static std::uint64_t keyOf(std::uint32_t a, std::uint32_t b) {
        return a < b ? (std::uint64_t{a} << 32) | b : (std::uint64_t{b} << 32) | a;
    }
    // The slot holding the pair, or the empty slot where it belongs.
    Slot& find(std::uint64_t key) {
        std::uint32_t i = static_cast<std::uint32_t>((key * 0x9e3779b97f4a7c15u) >> 32) & mask;
        while (slots[i].midpoint != 0 && slots[i].key != key) i = (i + 1) & mask;
        return slots[i];
    }
};

// Page memory for the work of one run, released at the end whatever happens.
struct WorkStorage {
    PageArray<Vec3> positions;
    PageArray<Triangle> triangles;
    EdgeTable edges;

    bool take(std::uint32_t vertexRoom, std::uint32_t triangleRoom, std::uint32_t edgeRoom) {
        positions = PageArray<Vec3>(std::size_t{vertexRoom} * sizeof(Vec3) + kVectorSpare);
        triangles = PageArray<Triangle>(std::size_t{triangleRoom} * sizeof(Triangle));
        // At most half full, so probes stay short.
        std::uint32_t size = 16;
        while (size < 2 * edgeRoom) size *= 2;
        edges.mask = size - 1;
        edges.slots = PageArray<EdgeTable::Slot>(std::size_t{size} * sizeof(EdgeTable::Slot));
        return positions && triangles && edges.slots;
    }
};

// The look's per-vertex and per-triangle arrays of a subdivided mesh: the old values, then one
// per midpoint from its edge's two vertices (parents) and one per new triangle from the triangle
// it came from (sources). Throws std::bad_alloc when memory is refused.
MeshLook subdividedLook(const MeshLook& look, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& parents,
                        const std::vector<std::uint32_t>& sources) {
    MeshLook out;
    out.materials = look.materials;
    out.images = look.images;
    if (!look.vertexColours.empty()) {
        out.vertexColours = look.vertexColours;
        for (const auto& [a, b] : parents) {
            const std::uint32_t p = look.vertexColours[a], q = look.vertexColours[b];
            // Per channel (p + q) / 2: the halves of each byte, plus the carry of their low bits.
            out.vertexColours.push_back(((p >> 1) & 0x7f7f7fu) + ((q >> 1) & 0x7f7f7fu) + (p & q & 0x010101u));
        }
    }
    if (!look.vertexUVs.empty()) {
        out.vertexUVs = look.vertexUVs;
        for (const auto& [a, b] : parents) {
            const TextureCoord2 p = look.vertexUVs[a], q = look.vertexUVs[b];
            out.vertexUVs.push_back({p.u + (q.u - p.u) / 2.0f, p.v + (q.v - p.v) / 2.0f});
        }
    }
    if (!look.triangleMaterials.empty())
        for (const std::uint32_t t : sources) out.triangleMaterials.push_back(look.triangleMaterials[t]);
    return out;
}

}  // namespace

bool cornerSelected(Vec3 screen, Vec3 normal, const TextureArea& area, bool facingOnly) {
    // +0 and positive z face away from the viewer: smaller depth is nearer.
    if (facingOnly && !std::signbit(normal.z)) return false;
    const float xmin = std::min(area.x0, area.x1), xmax = std::max(area.x0, area.x1);
    const float ymin = std::min(area.y0, area.y1), ymax = std::max(area.y0, area.y1);
    return xmin <= screen.x && screen.x < xmax && ymin <= screen.y && screen.y < ymax;
}

SubdivisionResult subdivideMesh(Mesh& mesh, MeshLook& look, const TextureArea& area, const Matrix3& rotationMatrix,
                                bool facingOnly, const PerspectiveView& view) {
    const std::uint32_t oldVertices = mesh.vertexCount, oldTriangles = mesh.triangleCount;
    if (oldVertices > kSubdivisionLimit || oldTriangles > kSubdivisionLimit) return SubdivisionResult::OverLimit;

    const auto selected = [&](std::uint32_t v) {
        return cornerSelected(mesh.screenVertices[v], mesh.rotatedNormals[v], area, facingOnly);
    };
    const auto split = [&](const Triangle& tri) { return selected(tri.v[0]) || selected(tri.v[1]) || selected(tri.v[2]); };
    if (std::none_of(mesh.triangles.data(), mesh.triangles + oldTriangles, split)) return SubdivisionResult::NothingSelected;

    WorkStorage work;
    if (!work.take(oldVertices + 3 * oldTriangles, 4 * oldTriangles, 3 * oldTriangles))
        return SubdivisionResult::Refused;
    Vec3* w = work.positions;
    for (std::uint32_t i = 0; i < oldVertices; ++i) w[i] = orthographicPoint(mesh.screenVertices[i], view);

    std::uint32_t n = oldVertices, m = 0;
    // Where each midpoint and each new triangle came from, for the look's arrays.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> parents;
    std::vector<std::uint32_t> sources;
    const bool withLook = !look.vertexColours.empty() || !look.vertexUVs.empty() || !look.triangleMaterials.empty();
    try {
        if (withLook) {
            parents.reserve(3 * std::size_t{oldTriangles});
            sources.reserve(4 * std::size_t{oldTriangles});
        }
    } catch (const std::bad_alloc&) {
        return SubdivisionResult::Refused;
    }
    // The midpoint of the edge (first, second), made from base + (other - base) / 2 when new.
    const auto midpoint = [&](std::uint32_t first, std::uint32_t second, std::uint32_t base,
                              std::uint32_t other) -> std::uint32_t {
        EdgeTable::Slot& slot = work.edges.find(EdgeTable::keyOf(first, second));
        if (slot.midpoint != 0) return slot.midpoint - 1;
        const Vec3 p = w[base], q = w[other];
        w[n] = {p.x + (q.x - p.x) / 2.0f, p.y + (q.y - p.y) / 2.0f, p.z + (q.z - p.z) / 2.0f};
        slot.key = EdgeTable::keyOf(first, second);
        slot.midpoint = n + 1;
        if (withLook) parents.emplace_back(base, other);
        return n++;
    };
    for (std::uint32_t t = 0; t < oldTriangles; ++t) {
        const Triangle tri = mesh.triangles[t];
        const std::uint32_t a = tri.v[0], b = tri.v[1], c = tri.v[2];
        if (!split(tri)) {
            work.triangles[m++] = tri;
            if (withLook) sources.push_back(t);
            continue;
        }
        if (withLook) sources.insert(sources.end(), 4, t);
        const std::uint32_t ab = midpoint(a, b, a, b);
        const std::uint32_t bc = midpoint(b, c, c, b);
        const std::uint32_t ca = midpoint(c, a, c, a);
        work.triangles[m++] = {{ca, a, ab}};
        work.triangles[m++] = {{bc, ab, b}};
        work.triangles[m++] = {{ca, ab, bc}};
        work.triangles[m++] = {{bc, c, ca}};
    }

    // The new geometry goes into a separate mesh first, so that a refusal of any array leaves
    // the current one whole.
    MeshLook freshLook;
    try {
        if (withLook) freshLook = subdividedLook(look, parents, sources);
    } catch (const std::bad_alloc&) {
        return SubdivisionResult::Refused;
    }
    Mesh fresh;
    fresh.vertexCount = n;
    fresh.triangleCount = m;
    PageArray<Vec3> vertices(std::size_t{n} * sizeof(Vec3) + kVectorSpare);
    PageArray<Triangle> triangles(std::size_t{m} * sizeof(Triangle));
    if (!vertices || !triangles) return SubdivisionResult::Refused;
    replaceMeshGeometry(fresh, std::move(vertices), std::move(triangles));
    if (!allocateMeshArrays(fresh, true)) return SubdivisionResult::Refused;
    const Matrix3 inverse = invertMatrix(rotationMatrix);
    for (std::uint32_t i = 0; i < n; ++i) fresh.vertices[i] = transformPoint(w[i], inverse);
    std::copy(work.triangles.data(), work.triangles + m, fresh.triangles.data());

    // The same object: its placement follows the turn back from the screen's scale and offset.
    fresh.placement = mesh.placement;
    followSimilarity(fresh.placement, mesh.vertices, fresh.vertices, oldVertices);
    mesh = std::move(fresh);
    if (withLook) look = std::move(freshLook);
    return SubdivisionResult::Subdivided;
}

}  // namespace ostrevan
