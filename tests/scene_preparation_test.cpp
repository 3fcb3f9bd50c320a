#include "scene/preparation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "mesh_fixture.h"
#include "platform/threads.h"

namespace ostrevan {
namespace {

constexpr float kEstimateError = 1.5f / 4096.0f;  // relative error of the fast estimates

void expectNear(Vec3 got, Vec3 want, float tolerance, const char* what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::vector<Vec3> boxCorners(Vec3 low, Vec3 high) {
    std::vector<Vec3> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back({i & 1 ? high.x : low.x, i & 2 ? high.y : low.y, i & 4 ? high.z : low.z});
    return corners;
}

TEST(ScenePreparation, CentreAndScaleFitsTheBoxIntoTheUnitCube) {
    std::vector<Vec3> box = boxCorners({4, 4, 4}, {8, 6, 5});
    centreAndScale(box.data(), 8);
    expectNear(box[0], {-1, -0.5f, -0.25f}, kEstimateError, "low corner");
    expectNear(box[7], {1, 0.5f, 0.25f}, kEstimateError, "high corner");
    EXPECT_EQ(box[0].x, -box[7].x);  // proportions and centring are exact; only the scale is estimated

    std::vector<Vec3> unit = boxCorners({-1, -0.5f, -1}, {1, 0.5f, 1});
    centreAndScale(unit.data(), 8);
    expectNear(unit[7], {1, 0.5f, 1}, kEstimateError, "already prepared");

    // All positions equal, and a single position: left at the origin, finite.
    std::vector<Vec3> same(5, Vec3{3, -2, 7});
    centreAndScale(same.data(), 5);
    for (const Vec3& v : same) expectNear(v, {0, 0, 0}, 0.0f, "coinciding");
    Vec3 one{1e30f, -1e30f, 5};
    centreAndScale(&one, 1);
    expectNear(one, {0, 0, 0}, 0.0f, "single");
    // Coordinates near the float limit do not overflow while centring.
    std::vector<Vec3> huge = {{3.0e38f, 0, 0}, {3.4e38f, 0, 0}};
    centreAndScale(huge.data(), 2);
    EXPECT_TRUE(finite(huge[0]) && finite(huge[1]));
    // A far-out axis whose bounds are one float step apart (the rounded centre lands on the high
    // one) beside a tiny extent on another axis: every position still ends within the unit cube.
    std::vector<Vec3> far = {{10, 2.4e-38f, -2147483904.0f}, {10, 4.0e-37f, -2147483648.0f}, {10, 1.2e-37f, -2147483648.0f}};
    centreAndScale(far.data(), 3);
    for (const Vec3& v : far)
        EXPECT_TRUE(finite(v) && std::fabs(v.x) <= 1.01f && std::fabs(v.y) <= 1.01f && std::fabs(v.z) <= 1.01f)
            << v.x << " " << v.y << " " << v.z;
}

TEST(ScenePreparation, FaceAndVertexNormals) {
    // Triangles 0 and 1 wind opposite ways; 2..4 meet at vertex 3 with normals x, y and z; vertex
    // 7 is used by nobody; triangle 5 has zero area.
    TestMesh t({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {9, 9, 9},
                {2, 2, 2}},
               {{{0, 1, 2}}, {{0, 2, 1}}, {{3, 4, 5}}, {{3, 5, 6}}, {{3, 6, 4}}, {{8, 8, 8}}});
    Mesh& m = t.mesh;
    computeFaceNormals(m);
    expectNear(m.faceNormals[0], {0, 0, 1}, kEstimateError, "counter-clockwise");
    expectNear(m.faceNormals[1], {0, 0, -1}, kEstimateError, "clockwise");
    expectNear(m.faceNormals[2], {1, 0, 0}, kEstimateError, "x");
    expectNear(m.faceNormals[3], {0, 1, 0}, kEstimateError, "y");
    expectNear(m.faceNormals[4], {0, 0, 1}, kEstimateError, "z");
    expectNear(m.faceNormals[5], {0, 0, 0}, 0.0f, "zero area");

    computeVertexNormals(m);
    const float third = 1.0f / std::sqrt(3.0f);
    expectNear(m.vertexNormals[3], {third, third, third}, 2 * kEstimateError, "three faces");
    expectNear(m.vertexNormals[0], m.faceNormals[0], 0.0f, "cancelling faces: the first one's");
    expectNear(m.vertexNormals[7], {0, 0, 0}, 0.0f, "unused");
    expectNear(m.vertexNormals[8], {0, 0, 0}, 0.0f, "only a zero-area face");
    expectNear(m.vertexNormals[4], {0.7071068f, 0, 0.7071068f}, 2 * kEstimateError, "two faces");
}

// Vertex normals are formed four vertices at a time and the rest one by one: a vertex's normal
// has the same bytes wherever it falls, as the mesh above shows with 0 to 4 unused vertices put
// in front (each case then takes every lane and the one-by-one rest), among them a sum whose
// square leaves the float range and one of tiny faces.
TEST(ScenePreparation, AVertexNormalDoesNotDependOnWhereTheVertexFalls) {
    const std::vector<Vec3> positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0},    {0, 1, 0},    {0, 0, 1},
                                         {1, 0, 0}, {9, 9, 9}, {2, 2, 2}, {0, 0, 0},    {3e19f, 0, 0}, {0, 3e19f, 0},
                                         {0, 0, 0}, {1e-20f, 0, 0}, {0, 3e-20f, 0}, {0.3f, 0.7f, 0.1f}};
    const std::vector<Triangle> faces = {{{0, 1, 2}},  {{0, 2, 1}},   {{3, 4, 5}},   {{3, 5, 6}},  {{3, 6, 4}},
                                         {{8, 8, 8}},  {{9, 10, 11}}, {{9, 11, 10}}, {{12, 13, 14}}, {{15, 1, 5}},
                                         {{15, 5, 4}}, {{15, 4, 2}}};
    std::vector<Vec3> first;
    for (std::uint32_t front = 0; front <= 4; ++front) {
        std::vector<Vec3> shifted(front, Vec3{5, 5, 5});
        shifted.insert(shifted.end(), positions.begin(), positions.end());
        std::vector<Triangle> renumbered = faces;
        for (Triangle& t : renumbered)
            for (std::uint32_t& v : t.v) v += front;
        TestMesh t(shifted, renumbered);
        computeFaceNormals(t.mesh);
        computeVertexNormals(t.mesh);
        const std::vector<Vec3> normals(t.mesh.vertexNormals + front, t.mesh.vertexNormals + front + positions.size());
        if (front == 0) {
            first = normals;
            continue;
        }
        for (std::size_t i = 0; i < positions.size(); ++i)
            EXPECT_EQ(std::memcmp(&normals[i], &first[i], sizeof(Vec3)), 0) << "vertex " << i << ", " << front << " in front";
    }
}

TEST(ScenePreparation, TextureCoordinatesPerMapping) {
    TestMesh t({{1, -1, 0.5f}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-511.0f / 512, 511.0f / 512, 0}},
               {{{0, 1, 2}}});
    Mesh& m = t.mesh;
    struct Case {
        int mapping;
        std::uint32_t vertex;
        int u, v;
    } cases[] = {
        {kMappingPlaneXY, 0, 511, 0},   {kMappingPlaneXZ, 0, 0, 384},   {kMappingPlaneYZ, 0, 384, 0},
        {kMappingSphere, 1, 256, 256},  {kMappingSphere, 2, 320, 256},  {kMappingSphere, 3, 256, 320},
        {kMappingPlaneXY, 4, 0, 511},   // 0.5 rounds to the even 0; 511.5 is held at the last texel
    };
    for (const Case& c : cases) {
        computeTextureCoords(m, c.mapping);
        EXPECT_EQ(m.textureCoords[c.vertex].u, c.u) << c.mapping << " vertex " << c.vertex;
        EXPECT_EQ(m.textureCoords[c.vertex].v, c.v) << c.mapping << " vertex " << c.vertex;
    }
}

TEST(ScenePreparation, PlanarMappingsKeepACubeOnTheMap) {
    // The corners of a cube reach -1 and 1 on every axis: a planar mapping holds them at texel 511,
    // the last one the textured triangle accepts.
    TestMesh t(boxCorners({-3, -3, -3}, {5, 5, 5}), {{{0, 1, 3}}, {{0, 3, 2}}});
    for (int mapping : {kMappingPlaneXY, kMappingPlaneXZ, kMappingPlaneYZ}) {
        refreshObject(t.mesh, mapping);
        for (std::uint32_t i = 0; i < 8; ++i) {
            const TexCoord uv = t.mesh.textureCoords[i];
            EXPECT_TRUE(uv.u >= 0 && uv.u <= 511 && uv.v >= 0 && uv.v <= 511)
                << "mapping " << mapping << " corner " << i << ": " << uv.u << "," << uv.v;
        }
        EXPECT_EQ(t.mesh.textureCoords[7].u, 511) << mapping;
        EXPECT_EQ(t.mesh.textureCoords[7].v, 511) << mapping;
        EXPECT_EQ(t.mesh.textureCoords[0].u, 0) << mapping;
        EXPECT_EQ(t.mesh.textureCoords[0].v, 0) << mapping;
    }
}

TEST(ScenePreparation, RefreshCentresBeforeNormalsAndTexels) {
    TestMesh t(boxCorners({4, 4, 4}, {8, 6, 5}), {{{0, 1, 3}}, {{0, 3, 2}}});
    refreshObject(t.mesh, kMappingPlaneXY);
    expectNear(t.mesh.vertices[7], {1, 0.5f, 0.25f}, kEstimateError, "centred");
    EXPECT_EQ(t.mesh.textureCoords[7].u, 511);
    EXPECT_EQ(t.mesh.textureCoords[7].v, 384);
    expectNear(t.mesh.faceNormals[0], {0, 0, 1}, kEstimateError, "face");
    expectNear(t.mesh.vertexNormals[0], {0, 0, 1}, 2 * kEstimateError, "vertex");
    expectNear(t.mesh.vertexNormals[5], {0, 0, 0}, 0.0f, "unused corner");
}

// A mesh large enough to be shared out in many pieces, whose triangles name vertices all over
// the array (its first and last pieces differ in their bounds): some degenerate, some cancelling (a triangle and its reverse), some vertices unused.
TestMesh scatteredMesh() {
    constexpr std::uint32_t kVertices = 70000, kTriangles = 90000;
    std::vector<Vec3> vertices(kVertices);
    std::uint32_t state = 12345;
    const auto next = [&] { return state = state * 1664525u + 1013904223u; };
    // x grows along the array, so that the last piece holds the far end of the box.
    for (std::uint32_t i = 0; i < kVertices; ++i)
        vertices[i] = {static_cast<float>(i) * 0.01f - 30.0f + static_cast<float>(next() % 100) * 0.001f,
                       static_cast<float>(next() % 777) * 0.5f, static_cast<float>(next() % 5003) * -0.002f};
    std::vector<Triangle> triangles;
    while (triangles.size() < kTriangles) {
        const std::uint32_t a = next() % (kVertices - 100), b = next() % (kVertices - 100), c = next() % (kVertices - 100);
        triangles.push_back({{a, b, c}});
        if (triangles.size() % 7 == 0) triangles.push_back({{a, c, b}});
        if (triangles.size() % 11 == 0) triangles.push_back({{a, a, b}});
    }
    return TestMesh(vertices, triangles);
}

// A strip whose triangles name nearby vertices, in the order an import numbers them, with a few
// that reach far back and far ahead: the pieces of the vertex normals pass over only some runs of
// triangles.
TestMesh stripMesh() {
    constexpr std::uint32_t kVertices = 60000;
    std::vector<Vec3> vertices(kVertices);
    for (std::uint32_t i = 0; i < kVertices; ++i)
        vertices[i] = {static_cast<float>(i / 2) * 0.01f, static_cast<float>(i % 2), static_cast<float>(i % 7) * 0.1f};
    std::vector<Triangle> triangles;
    for (std::uint32_t i = 0; i + 3 < kVertices; ++i) {  // the last vertex stays unused
        triangles.push_back(i % 2 ? Triangle{{i, i + 2, i + 1}} : Triangle{{i, i + 1, i + 2}});
        if (i % 4999 == 0) triangles.push_back({{i, kVertices - 2 - i, i / 3}});
        // Four threads take 15000 vertices each: this run of triangles reaches exactly the first
        // vertex of the second share, and must not be passed over there.
        if (i == 13500) triangles.push_back({{i, 15000, i + 1}});
    }
    return TestMesh(vertices, triangles);
}

template <class T>
bool sameBytes(const T* a, const T* b, std::uint32_t count) {
    return std::memcmp(a, b, count * sizeof(T)) == 0;
}

TEST(ScenePreparation, SharedOutAmongThreadsGivesTheSameBytesAsOneThread) {
    for (const auto make : {scatteredMesh, stripMesh}) {
        for (int mapping : {kMappingPlaneXY, kMappingSphere}) {
            TestMesh one = make(), many = make();
            refreshObject(one.mesh, mapping);
            WorkerPool pool(4);
            refreshObject(many.mesh, mapping, &pool);
            const Mesh &a = one.mesh, &b = many.mesh;
            EXPECT_TRUE(sameBytes(a.vertices.data(), b.vertices.data(), a.vertexCount)) << mapping;
            EXPECT_TRUE(sameBytes(a.faceNormals.data(), b.faceNormals.data(), a.triangleCount)) << mapping;
            EXPECT_TRUE(sameBytes(a.vertexNormals.data(), b.vertexNormals.data(), a.vertexCount)) << mapping;
            EXPECT_TRUE(sameBytes(a.textureCoords.data(), b.textureCoords.data(), a.vertexCount)) << mapping;
            EXPECT_EQ(a.placement.scale, b.placement.scale);
            for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(a.placement.centre[axis], b.placement.centre[axis]);
            expectNear(a.vertexNormals[a.vertexCount - 1], {0, 0, 0}, 0.0f, "unused vertex");
        }
    }
}

}  // namespace
}  // namespace ostrevan
