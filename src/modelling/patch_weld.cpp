#include "modelling/patch_weld.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ostrevan {

namespace {

inline float axisOf(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// q lies in the weld interval of p on one axis.
inline bool within(float p, float q, float t) { return (p - t < q) & (q <= p + t); }

inline bool matches(const Vec3& p, const Vec3& q, float t) {
    return within(p.x, q.x, t) & within(p.y, q.y, t) & within(p.z, q.z, t);
}

// The axis along which the vertices spread most, so that the interval on it holds the fewest
// candidates. Any axis gives the same result; this one only makes the search shorter.
int widestAxis(const Vec3* v, std::uint32_t n) {
    int best = 0;
    float bestExtent = -1.0f;
    for (int axis = 0; axis < 3; ++axis) {
        float lo = INFINITY, hi = -INFINITY;
        for (std::uint32_t i = 0; i < n; ++i) {
            const float c = axisOf(v[i], axis);
            lo = std::min(lo, c);
            hi = std::max(hi, c);
        }
        if (hi - lo > bestExtent) {
            bestExtent = hi - lo;
            best = axis;
        }
    }
    return best;
}

}  // namespace

void weldVertices(Mesh& mesh, float t) {
    const std::uint32_t n = mesh.vertexCount;
    if (n == 0) return;
    Vec3* v = mesh.vertices;
    constexpr std::uint32_t kNone = 0xffffffffu;

    // In the walk, vertex j is absorbed by the first later vertex i that matches it, since it
    // is skipped once absorbed; its corners then follow i wherever i goes. So the whole walk is
    // the chain j -> next(j) -> ... with next(j) = the smallest i > j matching q = v[j], and
    // every corner ends on the chain's last member.
    //
    // next(j) is searched among the vertices sorted along one axis. On that axis both halves
    // of the test are monotone in p (rounding p + t and p - t preserves order), so the
    // candidates form one contiguous run, bounded with the very same float arithmetic; the
    // run is then checked in full, so the result is that of the plain walk.
    const int axis = widestAxis(v, n);
    struct Entry {
        float key;  // the coordinate on the search axis
        std::uint32_t index;
        Vec3 position;
    };
    std::vector<Entry> sorted;
    sorted.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i)
        if (!std::isnan(axisOf(v[i], axis))) sorted.push_back({axisOf(v[i], axis), i, v[i]});
    std::sort(sorted.begin(), sorted.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });

    // Taking the q in ascending order moves both ends of the run forward only.
    std::vector<std::uint32_t> next(n, kNone);
    std::size_t first = 0, last = 0;
    for (const Entry& e : sorted) {
        const float q = e.key;
        while (first < sorted.size() && !(q <= sorted[first].key + t)) ++first;
        if (last < first) last = first;
        while (last < sorted.size() && sorted[last].key - t < q) ++last;
        std::uint32_t best = kNone;
        for (std::size_t k = first; k < last; ++k) {
            const Entry& c = sorted[k];
            // Evaluated without branches: most candidates fail on some axis, unpredictably.
            const bool take = (c.index > e.index) & (c.index < best) & matches(c.position, e.position, t);
            best = take ? c.index : best;
        }
        next[e.index] = best;
    }

    // Chain ends, from the top down since next(j) > j; then survivors numbered in index order.
    std::vector<std::uint32_t> target(n);
    for (std::uint32_t j = n; j-- > 0;) target[j] = next[j] == kNone ? j : target[next[j]];
    std::vector<std::uint32_t> renumber(n);
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (next[i] != kNone) continue;
        renumber[i] = kept;
        v[kept++] = v[i];  // kept <= i, so the forward move never overwrites a survivor
    }
    for (std::uint32_t k = 0; k < mesh.triangleCount; ++k)
        for (std::uint32_t& corner : mesh.triangles[k].v) corner = renumber[target[corner]];
    mesh.vertexCount = kept;
}

}  // namespace ostrevan
