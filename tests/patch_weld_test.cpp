#include "modelling/patch_weld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "modelling/patch_model.h"
#include "modelling/patch_tessellate.h"
#include "mesh_fixture.h"
#include "patch_weld_reference.h"

namespace ostrevan {
namespace {

// Bitwise equality of two element lists.
template <typename T>
bool same(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

TEST(PatchWeld, IntervalIsOpenBelowAndClosedAboveOnEveryAxis) {
    const float t = 0.0009f, p = 0.5f;
    const float above = p + t, below = p - t;
    struct Case {
        float q;
        bool welds;
    };
    const Case cases[] = {
        {above, true},
        {std::nextafter(above, 1.0f), false},
        {below, false},
        {std::nextafter(below, 1.0f), true},
        {p, true},
    };
    for (int axis = 0; axis < 3; ++axis) {
        for (const Case& c : cases) {
            // The older vertex is q, the later one p: the interval is taken around the later.
            Vec3 older = {p, p, p};
            (axis == 0 ? older.x : axis == 1 ? older.y : older.z) = c.q;
            TestMesh m({older, {p, p, p}}, {{{0, 1, 0}}});
            weldVertices(m.mesh, t);
            EXPECT_EQ(m.mesh.vertexCount, c.welds ? 1 : 2) << "axis " << axis << " q " << c.q;
        }
    }
}

TEST(PatchWeld, ClusterCollapsesOntoItsLastMemberAndKeepsDegenerateTriangles) {
    const float t = 0.0009f;
    // A and C are farther apart than t, but A goes to B and B to C: the chain ends on C.
    const Vec3 a = {0, 0, 0}, b = {0.0005f, 0, 0}, c = {0.001f, 0, 0}, d = {5, 5, 5};
    TestMesh m({a, d, b, c}, {{{0, 1, 2}}, {{2, 3, 1}}, {{0, 2, 3}}, {{1, 1, 1}}});
    weldVertices(m.mesh, t);
    ASSERT_EQ(m.mesh.vertexCount, 2);
    EXPECT_EQ(m.mesh.triangleCount, 4);
    EXPECT_TRUE(same(m.vertices(), {d, c}));  // C's own position, not an average
    const std::vector<Triangle> expected = {{{1, 0, 1}}, {{1, 1, 0}}, {{1, 1, 1}}, {{0, 0, 0}}};
    EXPECT_TRUE(same(m.triangles(), expected));
}

// The three tea set models tessellated, unwelded, as buildPatchModel lays them out.
std::vector<std::pair<std::vector<Vec3>, std::vector<Triangle>>> tessellatedTeaSet() {
    PatchSets sets;
    initPatchSets(sets);
    makePatchTablesZeroBased(sets);
    std::vector<std::pair<std::vector<Vec3>, std::vector<Triangle>>> out;
    for (const PatchModel& model : sets.models) {
        std::vector<Vec3> v(model.patchCount * 81);
        std::vector<Triangle> tr(model.patchCount * 128);
        for (int p = 0; p < model.patchCount; ++p) {
            Vec3 c[16];
            for (int k = 0; k < 16; ++k) c[k] = model.points[model.patches[p][k]];
            tessellatePatch(c, v.data() + 81 * p, tr.data() + 128 * p);
            for (int k = 0; k < 128; ++k)
                for (auto& corner : tr[128 * p + k].v) corner = static_cast<std::uint32_t>(corner + 81 * p);
        }
        out.emplace_back(std::move(v), std::move(tr));
    }
    return out;
}

TEST(PatchWeld, SameResultAsTheLiteralScanOnTeaSetAndOnBoundaryClusters) {
    const float tolerances[] = {0.009f, 0.0009f, 0.00009f, 0.25f};
    auto meshes = tessellatedTeaSet();
    // Points on a lattice of exactly t, with repeats, so that many pairs sit on the interval's
    // ends and chains run through several members.
    const float t = 0.25f;
    std::vector<Vec3> lattice;
    std::vector<Triangle> tris;
    for (int i = 0; i < 600; ++i) {
        const int h = (i * 7919) % 97;
        lattice.push_back({float(h % 5) * t, float((h / 5) % 4) * t, float(h % 3) * t * 0.5f});
        tris.push_back({{std::uint32_t(i), std::uint32_t((i * 13) % 600), std::uint32_t((i + 1) % 600)}});
    }
    meshes.emplace_back(lattice, tris);
    for (const auto& [v, tr] : meshes) {
        for (const float tol : tolerances) {
            TestMesh fast(v, tr), scan(v, tr);
            weldVertices(fast.mesh, tol);
            weldVerticesByScan(scan.mesh, tol);
            ASSERT_EQ(fast.mesh.vertexCount, scan.mesh.vertexCount) << v.size() << " " << tol;
            EXPECT_LT(fast.mesh.vertexCount, v.size());
            EXPECT_TRUE(same(fast.vertices(), scan.vertices())) << v.size() << " " << tol;
            EXPECT_TRUE(same(fast.triangles(), scan.triangles())) << v.size() << " " << tol;
        }
    }
}

}  // namespace
}  // namespace ostrevan
