/*
 * GoogleTest cases for the code that turns an edited profile into a swept mesh. A build reads the
 * editor's control and axis points, and the tests then compare three stages of its output: the
 * curve samples, the scratch vertices in the samples' own units, and the mesh, whose coordinates
 * stay within about 1. Scratch vertices lie in two segments that start 576 apart, in groups of 24.
 * Each case makes its own fixture and must see that allocation succeeded before it builds, because
 * a build writes into arrays that already exist.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "modelling/profile.h"
#include "modelling/sweep_commands.h"
#include "modelling/sweeps.h"
#include "scene/mesh.h"

namespace ostrevan {
namespace {

// Rejects NaN as well as both infinities, so one call catches a division by zero in any component.
bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A fixed profile, the mesh arrays "r.s." allocates, and the panel and scratch records.
struct SweepFixture {
    ProfileEditor editor;
    std::vector<std::uint32_t> panel = std::vector<std::uint32_t>(kProfilePanelSize * kProfilePanelSize);
    std::unique_ptr<SweepScratch> scratch = std::make_unique<SweepScratch>();
    Mesh mesh;

    // Sets the eight profile points only. The axis points and orientation keep the editor's
    // initial values unless a test changes them before building.
    SweepFixture() {
        const ProfilePoint points[8] = {{100, 50}, {160, 120}, {140, 220}, {120, 300},
                                        {200, 60}, {260, 150}, {300, 250}, {220, 330}};
        for (int i = 0; i < 8; ++i) editor.curve.profilePoints[i] = points[i];
        // The counts go in before the call because allocation takes its sizes from them. A later
        // build replaces them with the counts of the object it made.
        mesh.vertexCount = kSweepAllocationVertices;
        mesh.triangleCount = kSweepAllocationTriangles;
        // The result is kept in a field because ASSERT_TRUE returns from its function and so
        // cannot be used in a constructor. Tests assert it first.
        allocated = allocateMeshArrays(mesh, false);
    }

    // Refills the samples, scratch and mesh in place, so a test that compares two builds must copy
    // the first result.
    bool build(SweptObject object) {
        return rebuildSweptObject(object, editor, panel.data(), *scratch, mesh, 0);
    }

    bool allocated = false;
};

TEST(SweepGenerators, CountsRangesAndConsistentWinding) {
    struct Case {
        SweptObject object;
        std::uint32_t vertexCount, triangleCount;
        std::uint32_t segmentVertexCount;
        VertexRange segment0, segment1;
    };
    // The revolution has 2 segments of 24 rings by 24 samples, 2 * 576 = 1152 vertices. A pipe
    // segment has 23 * 24 = 552, and the mixed object has 552 + 576 = 1128.
    const Case cases[] = {
        {SweptObject::revolution, 1152, 2208, 777, {0, 576}, {576, 576}},  // 777: left alone
        {SweptObject::pipe, 1104, 2064, 552, {0, 552}, {552, 552}},
        {SweptObject::revolutionPipe, 1128, 2160, 552, {0, 552}, {552, 576}},
    };
    for (const Case& c : cases) {
        SweepFixture f;
        ASSERT_TRUE(f.allocated);
        // A marker that no build produces. It shows which objects write the field, and that the
        // revolution's ranges stay at 576 whatever the field holds.
        f.scratch->segmentVertexCount = 777;
        ASSERT_TRUE(f.build(c.object));
        EXPECT_EQ(f.mesh.vertexCount, c.vertexCount);
        EXPECT_EQ(f.mesh.triangleCount, c.triangleCount);
        EXPECT_EQ(f.scratch->segmentVertexCount, c.segmentVertexCount);
        const VertexRange r0 = segmentVertexRange(c.object, 0, f.scratch->segmentVertexCount, f.mesh.vertexCount);
        const VertexRange r1 = segmentVertexRange(c.object, 1, f.scratch->segmentVertexCount, f.mesh.vertexCount);
        EXPECT_EQ(r0.first, c.segment0.first);
        EXPECT_EQ(r0.count, c.segment0.count);
        EXPECT_EQ(r1.first, c.segment1.first);
        EXPECT_EQ(r1.count, c.segment1.count);
        // The second range must end exactly at the last vertex, so no vertex is left outside both
        // segments.
        EXPECT_EQ(r1.first + r1.count, c.vertexCount);

        // One winding per surface: no directed edge is used twice, and every index is in range.
        std::set<std::pair<int, int>> edges;
        bool repeated = false, outOfRange = false;
        for (std::uint32_t t = 0; t < f.mesh.triangleCount; ++t) {
            const Triangle tri = f.mesh.triangles[t];
            for (int e = 0; e < 3; ++e) {
                outOfRange |= tri.v[e] >= f.mesh.vertexCount;
                // Neighbours with the same winding cross their shared edge in opposite directions:
                // (0, 1, 2) and (2, 1, 3) give 1-2 and 2-1. If the second were (1, 2, 3), 1-2
                // would occur twice and insert would report false.
                repeated |= !edges.insert({tri.v[e], tri.v[(e + 1) % 3]}).second;
            }
        }
        EXPECT_FALSE(outOfRange);
        EXPECT_FALSE(repeated);
        for (std::uint32_t i = 0; i < f.mesh.vertexCount; ++i) {
            EXPECT_LE(std::fabs(f.mesh.vertices[i].x), 1.001f);
            EXPECT_LE(std::fabs(f.mesh.vertices[i].y), 1.001f);
            EXPECT_LE(std::fabs(f.mesh.vertices[i].z), 1.001f);
        }
    }
}

TEST(SweepGenerators, RevolutionRingsTurnTheSamplesAboutTheAxis) {
    SweepFixture f;
    ASSERT_TRUE(f.allocated);
    ASSERT_TRUE(f.build(SweptObject::revolution));
    const float root = std::sqrt(0.5f);
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 24; ++k) {
            const Vec3 p = f.editor.curve.profileSamples[24 * s + k];
            // Ring 6 (c = sin 90 degrees = 1) leaves the sample where it is.
            const Vec3 v6 = f.scratch->vertices[576 * s + 24 * 6 + k];
            EXPECT_NEAR(v6.x, p.x, 1e-3);
            EXPECT_NEAR(v6.y, p.y, 1e-3);
            EXPECT_NEAR(v6.z, 0.0f, 1e-3);
            // Ring 0 is the sample turned by 90 degrees about (1, 1, 0) / sqrt 2 through the
            // corner: u (u . p) + u x p = ((x + y) / 2, (x + y) / 2, (y - x) / sqrt 2). The
            // tolerance covers the reciprocal-square-root estimate in the axis.
            const Vec3 v0 = f.scratch->vertices[576 * s + k];
            const float tolerance = 1e-3f * (p.x + p.y) + 1e-3f;
            EXPECT_NEAR(v0.x, (p.x + p.y) / 2, tolerance);
            EXPECT_NEAR(v0.y, (p.x + p.y) / 2, tolerance);
            EXPECT_NEAR(v0.z, (p.y - p.x) * root, tolerance);
        }
}

TEST(SweepGenerators, PipeRadiusFollowsTheAxisPointsAndTheRevolutionAxisDoesNot) {
    struct Case {
        ProfilePoint second;
        float radius;
    };
    // The radii equal the distance from (15, 15) to the second axis point: (30, 30) is 15 away in
    // x and y, giving 15 * sqrt 2, about 21.2.
    const Case cases[] = {{{30, 30}, 15 * std::sqrt(2.0f)}, {{45, 45}, 30 * std::sqrt(2.0f)}};
    for (const Case& c : cases) {
        SweepFixture f;
        ASSERT_TRUE(f.allocated);
        f.editor.curve.axisPoints[1] = c.second;
        ASSERT_TRUE(f.build(SweptObject::revolution));
        const Vec3 p = f.editor.curve.profileSamples[5];
        // Vertex 5 is sample 5 in ring 0. Its expected place does not depend on the second axis
        // point, since both choices lie on the same diagonal.
        EXPECT_NEAR(f.scratch->vertices[5].x, (p.x + p.y) / 2, 1e-3f * (p.x + p.y) + 1e-3f);
        ASSERT_TRUE(f.build(SweptObject::pipe));
        for (int s = 0; s < 2; ++s)
            for (int j = 0; j < 24; ++j) {
                const Vec3 a = f.editor.curve.profileSamples[24 * s + j];
                // At j = 23 this reads past the segment's own 24 samples: sample 24 for the first
                // segment, sample 48 for the second.
                const Vec3 b = f.editor.curve.profileSamples[24 * s + j + 1];
                const Vec3 mid{(a.x + b.x) / 2, (a.y + b.y) / 2, 0};
                // Vertex 6 of each ring lies straight above the midpoint.
                const Vec3 top = f.scratch->vertices[576 * s + 24 * j + 5];
                EXPECT_NEAR(top.x, mid.x, 1e-2);
                EXPECT_NEAR(top.y, mid.y, 1e-2);
                EXPECT_NEAR(top.z, c.radius, 1e-2);
                for (int n = 0; n < 24; ++n) {
                    const Vec3 v = f.scratch->vertices[576 * s + 24 * j + n];
                    const float d = std::sqrt((v.x - mid.x) * (v.x - mid.x) + (v.y - mid.y) * (v.y - mid.y) + v.z * v.z);
                    EXPECT_NEAR(d, c.radius, 2e-2) << s << " " << j << " " << n;
                }
            }
    }
}

TEST(SweepGenerators, OrientationTurnsOnlyItsOwnSegment) {
    SweepFixture f;
    ASSERT_TRUE(f.allocated);
    ASSERT_TRUE(f.build(SweptObject::revolution));
    // A copy, because the second build overwrites the scratch vertices.
    const std::vector<Vec3> before(f.scratch->vertices, f.scratch->vertices + 1152);
    f.editor.orientation[0].first = 64;
    ASSERT_TRUE(f.build(SweptObject::revolution));
    // The turn is about the centre of the first segment's bounding box, not the mean of its
    // vertices, so only its 576 vertices enter the limits.
    Vec3 low = before[0], high = before[0];
    for (int i = 0; i < 576; ++i) {
        low = {std::fmin(low.x, before[i].x), std::fmin(low.y, before[i].y), std::fmin(low.z, before[i].z)};
        high = {std::fmax(high.x, before[i].x), std::fmax(high.y, before[i].y), std::fmax(high.z, before[i].z)};
    }
    const Vec3 c{(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
    // A quarter turn about z in the row-vector form: (x, y) - c becomes (-(y - cy), x - cx).
    for (int i = 0; i < 576; ++i) {
        // With the centre at (0, 0), a vertex at (10, 0) must land on (0, 10), and z must not
        // change.
        const Vec3 v = f.scratch->vertices[i], b = before[i];
        EXPECT_NEAR(v.x - c.x, -(b.y - c.y), 1e-3) << i;
        EXPECT_NEAR(v.y - c.y, b.x - c.x, 1e-3) << i;
        EXPECT_NEAR(v.z, b.z, 1e-3) << i;
    }
    for (int i = 576; i < 1152; ++i) {
        // Exact equality: the other segment must come out bit for bit the same, without even a
        // rounding difference.
        EXPECT_EQ(f.scratch->vertices[i].x, before[i].x) << i;
        EXPECT_EQ(f.scratch->vertices[i].y, before[i].y) << i;
        EXPECT_EQ(f.scratch->vertices[i].z, before[i].z) << i;
    }
}

TEST(SweepGenerators, DegenerateProfilesStayFinite) {
    struct Case {
        const char* name;
        ProfilePoint axis0, axis1, allPoints;
        bool samePoints;
    };
    // These inputs give zero lengths where a direction is needed: between the axis points, between
    // neighbouring samples, or both. The first case keeps the fixture's profile, so its allPoints
    // value is not used.
    const Case cases[] = {
        {"coinciding axis points", {100, 100}, {100, 100}, {0, 0}, false},
        {"all control points equal", {15, 15}, {30, 30}, {200, 120}, true},
        {"everything at the corner", {0, 0}, {0, 0}, {0, 0}, true},
    };
    const SweptObject objects[] = {SweptObject::revolution, SweptObject::pipe, SweptObject::revolutionPipe};
    for (const Case& c : cases)
        for (SweptObject object : objects) {
            SweepFixture f;
            ASSERT_TRUE(f.allocated);
            f.editor.curve.axisPoints[0] = c.axis0;
            f.editor.curve.axisPoints[1] = c.axis1;
            if (c.samePoints)
                for (ProfilePoint& p : f.editor.curve.profilePoints) p = c.allPoints;
            ASSERT_TRUE(f.build(object));
            bool allFinite = true;
            for (std::uint32_t i = 0; i < f.mesh.vertexCount; ++i)
                allFinite &= finite(f.mesh.vertices[i]) && finite(f.mesh.vertexNormals[i]);
            for (std::uint32_t t = 0; t < f.mesh.triangleCount; ++t) allFinite &= finite(f.mesh.faceNormals[t]);
            EXPECT_TRUE(allFinite) << c.name << ", object " << static_cast<int>(object);
        }
}

TEST(SweepCommands, TooSmallArraysAreNeverOverrun) {
    SweepFixture f;
    // The old arrays are released before the counts change, then new ones are made for 3 vertices
    // and 1 triangle.
    releaseMeshArrays(f.mesh, false);
    f.mesh.vertexCount = 3;
    f.mesh.triangleCount = 1;
    ASSERT_TRUE(allocateMeshArrays(f.mesh, false));
    // A drag rebuild into arrays made for another object changes nothing.
    EXPECT_FALSE(f.build(SweptObject::pipe));
    EXPECT_EQ(f.mesh.vertexCount, 3);
    EXPECT_EQ(f.mesh.triangleCount, 1);
    // The segment box of such a mesh stays within its vertices.
    const VertexRange kept0 = segmentVertexRange(SweptObject::revolution, 0, 0, f.mesh.vertexCount);
    // The second segment would start at 576, beyond the 3 vertices present, so its count is cut to
    // 0, while the first is cut from 576 to 3.
    const VertexRange kept1 = segmentVertexRange(SweptObject::revolution, 1, 0, f.mesh.vertexCount);
    EXPECT_EQ(kept0.first, 0u);
    EXPECT_EQ(kept0.count, 3u);
    EXPECT_EQ(kept1.count, 0u);
    // Choosing "pipe" over them takes the arrays "r.s." would allocate, then builds.
    ASSERT_TRUE(chooseSweptObject(SweptObject::pipe, f.editor, f.panel.data(), *f.scratch, f.mesh, 0));
    EXPECT_EQ(f.mesh.vertexCount, kPipeVertexCount);
    EXPECT_EQ(f.mesh.triangleCount, kPipeTriangleCount);
    // Measures the storage, not the count: a Vec3 takes 12 bytes, and the room must cover the full
    // sweep allocation although the pipe uses only 1104 vertices.
    EXPECT_GE(f.mesh.vertices.bytes(), kSweepAllocationVertices * 12u);
    ASSERT_TRUE(chooseSweptObject(SweptObject::revolution, f.editor, f.panel.data(), *f.scratch, f.mesh, 0));
    EXPECT_EQ(f.mesh.vertexCount, kRevolutionVertexCount);
    EXPECT_EQ(f.mesh.triangleCount, kRevolutionTriangleCount);
    // Choosing no object reports false and leaves the revolution's mesh as it was.
    EXPECT_FALSE(chooseSweptObject(SweptObject::none, f.editor, f.panel.data(), *f.scratch, f.mesh, 0));
    EXPECT_EQ(f.mesh.vertexCount, kRevolutionVertexCount);
}

TEST(SweepGenerators, AxisAngleMatrixTurnsXTowardsY) {
    // Row vectors multiply from the left, so (1, 0, 0) picks out row 0, (0, 1, 0). Exact
    // comparison works because the cosine and sine are passed in as exact 0 and 1.
    const Matrix3 m = axisAngleMatrix({0, 0, 1}, 0.0f, 1.0f);  // cos 90, sin 90 about +z
    const float expected[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) EXPECT_EQ(m.r[row][col], expected[row][col]) << row << col;
}

}  // namespace
}  // namespace ostrevan
