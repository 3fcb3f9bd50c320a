/*
 * Follows the three patch sets from their published tables to finished meshes. The tables are
 * first made zero-based, then buildPatchModel tessellates one set, welds near vertices and records
 * which set is current. The tests compare counts, collapsed edges, normals and positions, check
 * the command that selects a set, and match a saved sample against a fresh build. The last one
 * lets an allocation fail in a child process and checks that mesh and sets stay as they were.
 */
#include "modelling/patch_model.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "mesh_fixture.h"
#include "scene/estimates.h"
#include "scene/object_file.h"

namespace ostrevan {
namespace {

// Gives each test its own sets, since a build rescales control points in place and changes which
// set is current.
std::unique_ptr<PatchSets> zeroBasedSets() {
    auto sets = std::make_unique<PatchSets>();
    initPatchSets(*sets);
    makePatchTablesZeroBased(*sets);
    return sets;
}

TEST(PatchData, TablesBecomeZeroBasedOnceAndStayInRange) {
    PatchSets sets;
    initPatchSets(sets);
    const int patches[3] = {32, 26, 16}, points[3] = {306, 251, 256};
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(sets.models[s].patchCount, patches[s]);
        EXPECT_EQ(sets.models[s].pointCount, points[s]);
    }
    EXPECT_EQ(sets.models[0].patches[0][0], 1);  // published numbering
    EXPECT_EQ(sets.models[0].points[0].x, 1.4f);
    EXPECT_EQ(sets.models[0].points[0].z, 2.4f);
    makePatchTablesZeroBased(sets);
    // The second call must do nothing. A published 1 is 0 by now, and another subtraction would
    // wrap the 16-bit entry to 65535 and fail the range check below.
    makePatchTablesZeroBased(sets);
    for (const PatchModel& m : sets.models) {
        int lowest = 65535;
        for (int p = 0; p < m.patchCount; ++p)
            for (int k = 0; k < 16; ++k) {
                ASSERT_LT(m.patches[p][k], m.pointCount);
                lowest = std::min<int>(lowest, m.patches[p][k]);
            }
        // A lowest entry of 0 shows that the subtraction reached this set and that its first point
        // is in use.
        EXPECT_EQ(lowest, 0);
    }
    EXPECT_EQ(sets.models[0].patches[1][1], 16);  // published 17
}

TEST(PatchModelBuild, CountsBeforeAndAfterTheWeld) {
    auto sets = zeroBasedSets();
    // Each patch gives 81 vertices and 128 triangles: 32 patches make 2592 and 4096, 26 make 2106
    // and 3328, 16 make 1296 and 2048.
    const int unwelded[3][2] = {{2592, 4096}, {2106, 3328}, {1296, 2048}};
    // The step between grid points comes from an estimate, so its value decides where vertices lie
    // and which of them the weld merges. The expected counts are therefore chosen by the exact
    // value found.
    const float step = rcpEstimate(8.0f);
    // Welded vertex counts for "set ap tol" "1", "2", "3"; 0 where no figure is known.
    int welded[3][3] = {};
    if (step == 0.124969482421875f) {
        const int short_step[3][3] = {{1797, 2081, 2324}, {1575, 1711, 2015}, {453, 1024, 1150}};
        std::copy(&short_step[0][0], &short_step[0][0] + 9, &welded[0][0]);
    } else if (step == 0.125f) {
        // Entries left at 0 are skipped in the comparison below, so with this step the third set
        // and tolerance "1" are checked for triangle count only.
        welded[0][1] = welded[0][2] = 2081;
        welded[1][1] = welded[1][2] = 1711;
    } else {
        ADD_FAILURE() << "estimate of 1/8 is " << step << ", no counts known";
    }
    for (int s = 0; s < 3; ++s) {
        TestMesh m;
        // A zero tolerance leaves the interval empty: the counts as tessellated.
        ASSERT_TRUE(buildPatchModel(m.mesh, *sets, s, 0.0f, 0));
        EXPECT_EQ(m.mesh.vertexCount, unwelded[s][0]);
        EXPECT_EQ(m.mesh.triangleCount, unwelded[s][1]);
        // All builds of a set share its control points, so these three start from points that the
        // zero-tolerance build has already centred and scaled.
        for (int tol = 0; tol < 3; ++tol) {
            ASSERT_TRUE(buildPatchModel(m.mesh, *sets, s, weldTolerance(tol), 0));
            EXPECT_EQ(sets->current, s);
            // Welding renumbers triangle corners but drops no triangle, even one that has lost its
            // area.
            EXPECT_EQ(m.mesh.triangleCount, unwelded[s][1]);
            if (welded[s][tol]) {
                EXPECT_EQ(m.mesh.vertexCount, welded[s][tol]) << s << " " << tol;
            }
        }
    }
}

TEST(PatchModelBuild, TeapotRowsOfOneRepeatedPointCollapseToOneVertex) {
    auto sets = zeroBasedSets();
    TestMesh m;
    ASSERT_TRUE(buildPatchModel(m.mesh, *sets, 0, weldTolerance(1), 0));
    int collapsedPatches = 0;
    for (int p = 0; p < 32; ++p) {
        const std::uint16_t* row0 = sets->models[0].patches[p];
        // Only patches whose first control row names one point four times are examined; along that
        // row the surface edge shrinks to a point.
        if (!(row0[0] == row0[1] && row0[1] == row0[2] && row0[2] == row0[3])) continue;
        ++collapsedPatches;
        // The edge v = 0 carries corners k = 9a; the first triangle of each cell (a, 0) has two.
        const Triangle* first = m.mesh.triangles + 128 * p;
        // Each step of a passes 8 cells of two triangles, hence the stride of 16.
        for (int a = 0; a < 8; ++a) {
            const Triangle& tri = first[16 * a];
            EXPECT_EQ(tri.v[0], tri.v[1]) << p << " " << a;
            EXPECT_EQ(tri.v[0], first[0].v[0]) << p << " " << a;
            // The cell's second triangle has just one corner on the collapsed edge, so its first
            // two corners must stay distinct.
            EXPECT_NE(first[16 * a + 1].v[0], first[16 * a + 1].v[1]);
        }
    }
    EXPECT_EQ(collapsedPatches, 8);  // the lid top and the bottom, four patches each
    // The degenerate triangles stay, and the renderer indexes maps with normal components.
    for (std::uint32_t k = 0; k < m.mesh.triangleCount; ++k)
        ASSERT_TRUE(std::isfinite(m.mesh.faceNormals[k].x + m.mesh.faceNormals[k].y + m.mesh.faceNormals[k].z));
    // Adding the components tests all three at once, as a single NaN or infinity makes the sum
    // non-finite. Triangles with two equal corners are the risk: their cross product is zero, and
    // dividing by its length would give NaN.
    for (std::uint32_t k = 0; k < m.mesh.vertexCount; ++k)
        ASSERT_TRUE(std::isfinite(m.mesh.vertexNormals[k].x + m.mesh.vertexNormals[k].y + m.mesh.vertexNormals[k].z));
}

TEST(PatchModelBuild, ControlPointsAreCentredAndScaledInPlaceAndTheMeshStaysInTheirCube) {
    auto sets = zeroBasedSets();
    TestMesh m;
    ASSERT_TRUE(buildPatchModel(m.mesh, *sets, 2, weldTolerance(1), 0));
    const PatchModel& spoon = sets->models[2];
    float extent = 0.0f;
    for (int i = 0; i < spoon.pointCount; ++i)
        extent = std::max({extent, std::fabs(spoon.points[i].x), std::fabs(spoon.points[i].y),
                           std::fabs(spoon.points[i].z)});
    // The scaled extent may miss 1 by about 0.00037, so the vertices below are held against the
    // measured extent instead of 1.
    EXPECT_NEAR(extent, 1.0f, 1.5f / 4096.0f);
    // A Bezier point is a weighted mean of its control points, with weights that are not negative
    // and add up to 1, so it cannot leave their bounding cube.
    for (std::uint32_t i = 0; i < m.mesh.vertexCount; ++i) {
        ASSERT_LE(std::fabs(m.mesh.vertices[i].x), extent);
        ASSERT_LE(std::fabs(m.mesh.vertices[i].y), extent);
        ASSERT_LE(std::fabs(m.mesh.vertices[i].z), extent);
    }
}

TEST(PatchModelCommand, StatesBuildTheirSetAndMainAsksForTheCurrentObject) {
    auto sets = zeroBasedSets();
    TestMesh m;
    // Counts before the weld, indexed by state; the comparison below is strict because every set
    // must lose some vertices.
    const int vertexCounts[4] = {0, 2592, 2106, 1296};
    for (int state = kBezierPot; state <= kBezierSpoon; ++state) {
        EXPECT_EQ(runBezierCommand(state, 1, 0, m.mesh, *sets), BezierOutcome::PatchModelBuilt);
        EXPECT_EQ(currentPatchModel(*sets), &sets->models[state - 1]);
        EXPECT_LT(m.mesh.vertexCount, vertexCounts[state]);
    }
    const std::uint32_t before = m.mesh.vertexCount;
    // This state builds nothing itself: the outcome tells the caller to rebuild its object, and
    // the mesh keeps the spoon.
    EXPECT_EQ(runBezierCommand(kBezierMain, 1, 0, m.mesh, *sets), BezierOutcome::RebuildCurrentObject);
    EXPECT_EQ(m.mesh.vertexCount, before);
    EXPECT_EQ(currentPatchModel(*sets), &sets->models[2]);  // stays current until another build
}

// samples/teapot.3ds is what "save obj." wrote for the teapot ("bezier sr." "pot", tolerance
// "2") in an unturned frame of a 1280 x 1024 screen (rotation stopped, "rotary" on "cust"):
// every position zoomed by 462 and moved to the viewport centre (440, 462).
TEST(PatchModelSample, TeapotSampleHoldsTheBuiltTeapotAsSavedFromAFrame) {
    auto sets = zeroBasedSets();
    TestMesh built, read;
    ASSERT_TRUE(buildPatchModel(built.mesh, *sets, 0, weldTolerance(1), 0));
    ObjectImage image;
    std::string reason;
    ASSERT_TRUE(loadObjectImage(OSTREVAN_SOURCE_DIR "/samples/teapot.3ds", image, reason));
    ASSERT_TRUE(buildMeshFromImage(image, read.mesh));
    // Equal counts are required first, as the loop below indexes both meshes with one count.
    ASSERT_EQ(read.mesh.vertexCount, built.mesh.vertexCount);
    ASSERT_EQ(read.mesh.triangleCount, 4096);
    for (std::uint32_t i = 0; i < built.mesh.vertexCount; ++i) {
        const Vec3 p = built.mesh.vertices[i];
        const Vec3 q = read.mesh.vertices[i];
        // Compared exactly, without tolerance: a coordinate of 1 becomes 902 in x and 924 in y,
        // while z is only scaled, to 462.
        ASSERT_EQ(q.x, p.x * 462.0f + 440.0f) << i;
        ASSERT_EQ(q.y, p.y * 462.0f + 462.0f) << i;
        ASSERT_EQ(q.z, p.z * 462.0f) << i;
    }
    EXPECT_EQ(std::memcmp(read.mesh.triangles, built.mesh.triangles, 4096 * sizeof(Triangle)), 0);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// In a child process the address space is capped just above its current size, so that the
// 32768-element arrays are refused while the small mesh already exists.
void buildUnderMemoryCap() {
    auto sets = zeroBasedSets();
    TestMesh m;
    m.mesh.vertexCount = 3;
    m.mesh.triangleCount = 1;
    if (!allocateMeshArrays(m.mesh, false)) std::exit(2);
    m.mesh.vertices[2] = {7, 8, 9};
    const Vec3* vertices = m.mesh.vertices;
    const Vec3 firstPoint = sets->models[0].points[0];
    // The first number in statm is the size of the address space in pages, which the cap below
    // turns into bytes.
    unsigned long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm || std::fscanf(statm, "%lu", &pages) != 1) std::exit(3);
    std::fclose(statm);
    // The 256 KiB left over serve small requests, but 32768 elements of 12 bytes take 384 KiB.
    const rlimit cap = {pages * 4096 + 256 * 1024, pages * 4096 + 256 * 1024};
    if (setrlimit(RLIMIT_AS, &cap) != 0) std::exit(4);
    const bool built = buildPatchModel(m.mesh, *sets, 0, weldTolerance(1), 0);
    // A failed build must also leave the sets alone: no current set, and control points not yet
    // scaled.
    const bool intact = !built && m.mesh.vertexCount == 3 && m.mesh.triangleCount == 1 &&
                        m.mesh.vertices == vertices && m.mesh.vertices[2].z == 9.0f &&
                        sets->current == -1 && sets->models[0].points[0].x == firstPoint.x;
    std::exit(intact ? 0 : 1);
}

TEST(PatchModelBuildDeathTest, RefusedAllocationKeepsThePreviousMeshAndCounts) {
    // The cap applies to the child alone. Exit code 1 means that state changed, 2 to 4 that the
    // setup failed.
    EXPECT_EXIT(buildUnderMemoryCap(), ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace ostrevan
