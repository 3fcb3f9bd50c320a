#pragma once
// The weld exactly as its contract reads: every vertex compared with every earlier unmerged
// vertex, oldest first, and all triangle corners rescanned on every merge. Quadratic; the
// tests compare the fast weld against it and the benchmark measures both.
#include <cstdint>
#include <vector>

#include "scene/mesh.h"

namespace ostrevan {

inline void weldVerticesByScan(Mesh& mesh, float t) {
    struct Kept {
        std::uint32_t index;
        bool merged;
    };
    std::vector<Kept> kept;
    const std::uint32_t n = mesh.vertexCount;
    for (std::uint32_t i = 0; i < n; ++i) {
        const Vec3 p = mesh.vertices[i];
        for (Kept& k : kept) {
            if (k.merged) continue;
            const Vec3 q = mesh.vertices[k.index];
            if (p.x - t < q.x && q.x <= p.x + t && p.y - t < q.y && q.y <= p.y + t &&
                p.z - t < q.z && q.z <= p.z + t) {
                k.merged = true;
                for (std::uint32_t tr = 0; tr < mesh.triangleCount; ++tr)
                    for (std::uint32_t& c : mesh.triangles[tr].v)
                        if (c == k.index) c = static_cast<std::uint32_t>(i);
            }
        }
        kept.push_back({i, false});
    }
    std::vector<std::uint32_t> renumber(n, 0);
    std::uint32_t next = 0;
    for (const Kept& k : kept) {
        if (k.merged) continue;
        renumber[k.index] = next;
        mesh.vertices[next++] = mesh.vertices[k.index];
    }
    for (std::uint32_t tr = 0; tr < mesh.triangleCount; ++tr)
        for (std::uint32_t& c : mesh.triangles[tr].v) c = renumber[c];
    mesh.vertexCount = next;
}

}  // namespace ostrevan
