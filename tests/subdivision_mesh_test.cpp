/*
 * Tests two edits that work on what the last frame drew: splitting the selected triangles into
 * four, and moving vertices along their normals by the brightness of a texture. DrawnMesh and
 * DisplacementMesh fill in by hand the screen positions, rotated normals and texture coordinates
 * that these edits read. Subdivision is checked for its numbering, midpoints, colours and
 * materials, and then against a plain reimplementation on a grid. The displacement tests cover the
 * skip colour, the scope, the limits of the map and the button that chooses the divisor.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/panel.h"
#include "editing_fixture.h"
#include "modelling/displacement.h"
#include "modelling/matrix_inverse.h"
#include "modelling/subdivision.h"
#include "scene/matrices.h"
#include "shading/maps.h"

namespace ostrevan {
namespace {

// The arguments are sine and cosine for each axis in turn, so 0 and 1 three times means no turn,
// and model positions then equal the drawn ones.
const Matrix3 kIdentity = buildRotation(0, 1, 0, 1, 0, 1);
// Left, top, right and bottom: (60, 25) is beyond the right side and (30, 45) below the bottom.
const TextureArea kArea{10.0f, 10.0f, 50.0f, 40.0f};

// A mesh whose last frame drew vertex i at screen[i], all normals facing the viewer.
struct DrawnMesh : TestMesh {
    explicit DrawnMesh(const std::vector<Vec3>& screen, const std::vector<Triangle>& triangles)
        : TestMesh(screen, triangles) {
        for (std::size_t i = 0; i < screen.size(); ++i) {
            mesh.screenVertices[i] = screen[i];
            // A negative z faces the viewer, so with these normals the facing-only option excludes
            // nothing until a test changes them.
            mesh.rotatedNormals[i] = {0, 0, -1};
        }
    }
    MeshLook look;
};

Vec3 half(Vec3 base, Vec3 other) {
    // Adding half the difference to base is not symmetric in floating point. Swapping the
    // arguments can change the last bit, so the callers name the corners in the order the
    // subdivision uses.
    return {base.x + (other.x - base.x) / 2.0f, base.y + (other.y - base.y) / 2.0f, base.z + (other.z - base.z) / 2.0f};
}

void expectVec(Vec3 got, Vec3 want) {
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.z, want.z);
}

void expectTriangles(const Mesh& mesh, const std::vector<std::vector<int>>& want) {
    // The count is checked first so that the loop does not read past the mesh's triangles. The
    // assertion leaves only this helper, and the calling test goes on.
    ASSERT_EQ(mesh.triangleCount, want.size());
    for (std::size_t t = 0; t < want.size(); ++t)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(mesh.triangles[t].v[k], want[t][k]) << "triangle " << t;
}

TEST(Subdivision, OneSelectedTriangleBecomesFourAndACrossingOneIsCopied) {
    // Triangle 1 crosses the area with every corner outside it. The depths are chosen so that
    // base + (other - base) / 2 rounds differently from other + (base - other) / 2.
    const std::vector<Vec3> screen = {{20, 20, 0.1f}, {30, 20, 40.1f}, {20, 31, 2.9f},
                                      {5, 25, 0}, {60, 25, 0}, {30, 45, 0}};
    DrawnMesh m(screen, {{{0, 1, 2}}, {{3, 4, 5}}});
    ASSERT_EQ(subdivideMesh(m.mesh, m.look, kArea, kIdentity, false), SubdivisionResult::Subdivided);
    ASSERT_EQ(m.mesh.vertexCount, 9);
    // New vertices follow the old ones: 6 halves edge (0, 1), 7 edge (1, 2) and 8 edge (2, 0). The
    // split gives the triangles at corners 0 and 1, the middle one, then the one at corner 2. The
    // unselected triangle keeps its corners and comes after them.
    expectTriangles(m.mesh, {{8, 0, 6}, {7, 6, 1}, {8, 6, 7}, {7, 2, 8}, {3, 4, 5}});
    for (int i = 0; i < 6; ++i) expectVec(m.mesh.vertices[i], screen[i]);
    expectVec(m.mesh.vertices[6], half(screen[0], screen[1]));
    // This edge is halved starting from corner 2, not corner 1, unlike the order in which its ends
    // are recorded.
    expectVec(m.mesh.vertices[7], half(screen[2], screen[1]));
    expectVec(m.mesh.vertices[8], half(screen[2], screen[0]));
    // The derived arrays are new and sized for the new counts.
    EXPECT_EQ(m.mesh.faceNormals.bytes(), 5u * 12 + 20);
    EXPECT_EQ(m.mesh.screenVertices.bytes(), 9u * 12 + 20);
    EXPECT_EQ(m.mesh.textureCoords.bytes(), 9u * 4 + 20);
}

TEST(Subdivision, MidpointsTakeTheMeanColourAndCoordinateAndTheFourTrianglesTheMaterial) {
    const std::vector<Vec3> screen = {{20, 20, 0}, {30, 20, 0}, {20, 30, 0}, {5, 25, 0}, {60, 25, 0}, {30, 45, 0}};
    DrawnMesh m(screen, {{{0, 1, 2}}, {{3, 4, 5}}});
    m.look.materials = {Material{}, Material{1, 0, 0, -1}};
    m.look.triangleMaterials = {1, 0};
    m.look.vertexColours = {0x00ff0001u, 0x00010003u, 0x00808080u, 0, 0, 0};
    m.look.vertexUVs = {{0, 0}, {1, 0.5f}, {0, -3}, {0, 0}, {0, 0}, {0, 0}};
    ASSERT_EQ(subdivideMesh(m.mesh, m.look, kArea, kIdentity, false), SubdivisionResult::Subdivided);
    ASSERT_EQ(m.look.vertexColours.size(), 9u);
    ASSERT_EQ(m.look.vertexUVs.size(), 9u);
    // Midpoint 6 lies on edge (0, 1), 7 on (1, 2), 8 on (2, 0); channels rounded down.
    EXPECT_EQ(m.look.vertexColours[6], 0x00800002u);
    EXPECT_EQ(m.look.vertexColours[7], 0x00404041u);
    EXPECT_EQ(m.look.vertexColours[8], 0x00bf4040u);
    EXPECT_EQ(m.look.vertexUVs[6], (TextureCoord2{0.5f, 0.25f}));
    // Coordinates outside 0 to 1 are averaged as they are, without wrapping or clamping: (-3 + 0)
    // / 2 = -1.5.
    EXPECT_EQ(m.look.vertexUVs[8], (TextureCoord2{0, -1.5f}));
    // The list is rebuilt in the order of the new triangles, so the four pieces carry material 1
    // before the copied triangle's 0.
    EXPECT_EQ(m.look.triangleMaterials, (std::vector<std::uint32_t>{1, 1, 1, 1, 0}));
    EXPECT_EQ(m.look.materials.size(), 2u);
}

TEST(Subdivision, TwoTrianglesSharingAnEdgeShareItsMidpoint) {
    const std::vector<Vec3> screen = {{20, 20, 0}, {30, 20, 0}, {20, 30, 0}, {30, 30, 0}};
    DrawnMesh m(screen, {{{0, 1, 2}}, {{2, 1, 3}}});
    ASSERT_EQ(subdivideMesh(m.mesh, m.look, kArea, kIdentity, false), SubdivisionResult::Subdivided);
    // Two triangles have six sides but only five different edges. Without the sharing there would
    // be ten vertices, and the surface could come apart along the common edge.
    EXPECT_EQ(m.mesh.vertexCount, 4 + 5);
    // Triangle 1: (a, b) = (2, 1) is the recorded (1, 2) = vertex 5; (1, 3) is 7, (3, 2) is 8.
    expectTriangles(m.mesh, {{6, 0, 4}, {5, 4, 1}, {6, 4, 5}, {5, 2, 6}, {8, 2, 5}, {7, 5, 1}, {8, 5, 7}, {7, 3, 8}});
    expectVec(m.mesh.vertices[5], half(screen[2], screen[1]));
    expectVec(m.mesh.vertices[7], half(screen[3], screen[1]));
}

TEST(Subdivision, FacingOnlyLeavesTheFarSideAndPositionsTurnBackThroughTheRotation) {
    const std::vector<Vec3> screen = {{20, 20, 1}, {30, 20, 2}, {20, 31, 3}, {21, 21, 0}, {31, 21, 0}, {21, 32, 0}};
    DrawnMesh m(screen, {{{0, 1, 2}}, {{3, 4, 5}}});
    for (int i = 3; i < 6; ++i) m.mesh.rotatedNormals[i] = {0, 0, 0.0f};  // +0: facing away
    const SinCos x = angleSinCos(30), y = angleSinCos(100), z = angleSinCos(7);
    const Matrix3 rotation = buildRotation(x.sin, x.cos, y.sin, y.cos, z.sin, z.cos);
    ASSERT_EQ(subdivideMesh(m.mesh, m.look, kArea, rotation, true), SubdivisionResult::Subdivided);
    // Only the first triangle is split. With the far side included there would be 12 vertices and
    // 8 triangles.
    ASSERT_EQ(m.mesh.vertexCount, 9);
    ASSERT_EQ(m.mesh.triangleCount, 5);
    EXPECT_EQ(m.mesh.triangles[4].v[0], 3);
    // Rotating the new model positions again gives back what the frame drew.
    for (int i = 0; i < 6; ++i) {
        // Vertices 3 to 5 belong to the triangle that was only copied, yet they are turned back as
        // well; otherwise the two triangles would end up in different spaces.
        const Vec3 p = transformPoint(m.mesh.vertices[i], rotation);
        EXPECT_NEAR(p.x, screen[i].x, 1e-4f);
        EXPECT_NEAR(p.y, screen[i].y, 1e-4f);
        EXPECT_NEAR(p.z, screen[i].z, 1e-4f);
    }
}

TEST(Subdivision, CountsAboveTheLimitChangeNothing) {
    // The vertex count alone goes over the limit here, as there is just one triangle to split.
    std::vector<Vec3> screen(16001, Vec3{20, 20, 0});
    DrawnMesh m(screen, {{{0, 1, 2}}});
    Vec3* const vertices = m.mesh.vertices;
    EXPECT_EQ(subdivideMesh(m.mesh, m.look, kArea, kIdentity, false), SubdivisionResult::OverLimit);
    EXPECT_EQ(m.mesh.vertexCount, 16001);
    EXPECT_EQ(m.mesh.triangleCount, 1);
    // The same pointer shows that the refusal came before any array was replaced.
    EXPECT_EQ(m.mesh.vertices, vertices);
}

// The edge list kept plainly, searched linearly from the newest record, on a grid where only
// part of the triangles is selected: the table lookup must give the same mesh bit for bit.
TEST(Subdivision, MatchesTheNewestFirstLinearEdgeSearch) {
    constexpr int kSide = 12;
    std::vector<Vec3> screen;
    std::vector<Triangle> triangles;
    // The grid runs from 4 to 55.6 across and from 2 to 46.4 down, past the area on all four
    // sides, so selected and unselected triangles meet along a closed border.
    for (int r = 0; r <= kSide; ++r)
        for (int c = 0; c <= kSide; ++c) screen.push_back({4.0f + 4.3f * c, 2.0f + 3.7f * r, 0.1f * (r + c)});
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) {
            const auto v = [&](int rr, int cc) { return static_cast<std::uint32_t>(rr * (kSide + 1) + cc); };
            triangles.push_back({{v(r, c), v(r, c + 1), v(r + 1, c)}});
            // This triangle walks the shared diagonal in the opposite direction to the one before
            // it, so the lookup has to match an edge both ways round.
            triangles.push_back({{v(r + 1, c), v(r, c + 1), v(r + 1, c + 1)}});
        }
    DrawnMesh m(screen, triangles);

    struct Edge {
        std::uint32_t first, second, mid;
    };
    std::vector<Vec3> w = screen;
    std::vector<Edge> edges;
    std::vector<Triangle> out;
    // f and s are the ends as recorded, while base and other set the order of the arithmetic. A
    // midpoint that is found again keeps the position computed by the first triangle that asked
    // for it.
    const auto mid = [&](std::uint32_t f, std::uint32_t s, std::uint32_t base, std::uint32_t other) {
        for (auto e = edges.rbegin(); e != edges.rend(); ++e)
            if ((e->first == f && e->second == s) || (e->first == s && e->second == f)) return e->mid;
        w.push_back(half(w[base], w[other]));
        edges.push_back({f, s, static_cast<std::uint32_t>(w.size() - 1)});
        return edges.back().mid;
    };
    for (const Triangle& t : triangles) {
        const std::uint32_t a = t.v[0], b = t.v[1], c = t.v[2];
        // One corner inside the area is enough to select a triangle.
        const auto in = [&](std::uint32_t v) { return cornerSelected(screen[v], {0, 0, -1}, kArea, false); };
        if (!(in(a) || in(b) || in(c))) {
            out.push_back(t);
            continue;
        }
        // The order of these three calls decides the numbers of the new vertices, so it must match
        // the subdivision's: ab, bc, ca. Edge bc is halved from c.
        const std::uint32_t ab = mid(a, b, a, b), bc = mid(b, c, c, b), ca = mid(c, a, c, a);
        out.insert(out.end(), {{{ca, a, ab}}, {{bc, ab, b}}, {{ca, ab, bc}}, {{bc, c, ca}}});
    }
    ASSERT_GT(out.size(), triangles.size());
    // Fewer than four times as many triangles proves that some were copied, and the line above
    // that some were split. The comparison needs both kinds.
    ASSERT_LT(out.size(), 4 * triangles.size());

    ASSERT_EQ(subdivideMesh(m.mesh, m.look, kArea, kIdentity, false), SubdivisionResult::Subdivided);
    ASSERT_EQ(m.mesh.vertexCount, w.size());
    ASSERT_EQ(m.mesh.triangleCount, out.size());
    for (std::size_t i = 0; i < w.size(); ++i) expectVec(m.mesh.vertices[i], w[i]);
    for (std::size_t t = 0; t < out.size(); ++t)
        for (int k = 0; k < 3; ++k) ASSERT_EQ(m.mesh.triangles[t].v[k], out[t].v[k]) << "triangle " << t;
}

std::unique_ptr<TextureMap> filledTexture(std::uint32_t texel) {
    auto t = std::make_unique<TextureMap>();
    for (std::uint32_t& x : t->texels) x = texel;
    return t;
}

// Three vertices at the origin with unit normals along z, x and the diagonal (0.6, 0.8, 0).
struct DisplacementMesh : TestMesh {
    // With all vertices at the origin, a position after the call is the displacement itself.
    DisplacementMesh() : TestMesh({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{{0, 1, 2}}}) {
        const Vec3 normals[3] = {{0, 0, 1}, {1, 0, 0}, {0.6f, 0.8f, 0}};
        for (int i = 0; i < 3; ++i) {
            mesh.vertexNormals[i] = normals[i];
            mesh.rotatedNormals[i] = {0, 0, -1};
            mesh.textureCoords[i] = {static_cast<std::int16_t>(100 + i), 200};
        }
    }
};

TEST(Displacement, SkipColourAndScopeDecideWhoMoves) {
    const auto white = filledTexture(0xff'ffffffu);  // the top byte plays no part
    {
        DisplacementMesh d;
        // White is the skip colour here. The texel 0xffffffff has to match 0x00ffffff, which works
        // only if the top byte is left out of the comparison.
        displaceMesh(d.mesh, *white, skipColourFor(0), kInitialDisplacementDivisor, false);
        for (int i = 0; i < 3; ++i) expectVec(d.mesh.vertices[i], {0, 0, 0});
    }
    {
        // A white texel moves its vertex by 765 / 6800 = 0.1125 along the unit normal.
        DisplacementMesh d;
        d.mesh.rotatedNormals[2] = {0, 0, 0.25f};  // facing away: "posi" keeps it
        displaceMesh(d.mesh, *white, skipColourFor(1), displacementDivisorFor(0), true);
        expectVec(d.mesh.vertices[0], {0, 0, 0.1125f});
        expectVec(d.mesh.vertices[1], {0.1125f, 0, 0});
        expectVec(d.mesh.vertices[2], {0, 0, 0});
    }
    {
        DisplacementMesh d;
        d.mesh.rotatedNormals[2] = {0, 0, 0.25f};
        displaceMesh(d.mesh, *white, 0, 6800, false);  // "whol" moves the far side too
        // The step of 0.1125 is spread over the diagonal normal: 0.1125 * 0.6 = 0.0675 and 0.1125
        // * 0.8 = 0.09.
        EXPECT_NEAR(d.mesh.vertices[2].x, 0.0675f, 1e-7f);
        EXPECT_NEAR(d.mesh.vertices[2].y, 0.09f, 1e-7f);
    }
}

TEST(Displacement, BrightnessIsTheSumOfTheColourBytesAndEdgeCoordinatesStayInTheMap) {
    const auto texture = filledTexture(0);
    texture->texels[511 * kMapSize + 511] = 0x00'10'20'30u;  // 0x10 + 0x20 + 0x30 = 96
    texture->texels[0] = 0x00'00'00'ffu;                     // 255
    DisplacementMesh d;
    // Unclamped, (512, 512) would index texel 262656 of a map with 262144. Clamping reads the last
    // texel, 96 / 960 = 0.1, whereas wrapping round to texel 0 would give 255 / 960.
    d.mesh.textureCoords[0] = {512, 512};  // the planar mappings reach 512
    // A negative coordinate is held at 0 and reads texel 0: 255 / 960 = 0.265625, which a float
    // holds exactly.
    d.mesh.textureCoords[1] = {-3, 0};
    displaceMesh(d.mesh, *texture, 0x00ffffff, 960, false);
    EXPECT_EQ(d.mesh.vertices[0].z, 0.1f);
    EXPECT_EQ(d.mesh.vertices[1].x, 0.265625f);
    expectVec(d.mesh.vertices[2], {0, 0, 0});  // a black texel has no brightness
}

TEST(Displacement, FactorAndColourCommandsFollowTheButtonState) {
    const int divisors[4] = {6800, 13000, 30000, 60000};
    // A larger divisor means a smaller step: white moves a vertex by 765 / 6800 = 0.1125 in state
    // 0, but by 765 / 60000 = 0.01275 in state 3.
    for (int state = 0; state < 4; ++state) EXPECT_EQ(displacementDivisorFor(state), divisors[state]);
    EXPECT_EQ(skipColourFor(kSkipWhite), 0x00ffffffu);
    EXPECT_EQ(skipColourFor(kSkipBlack), 0u);

    // Four presses bring the button back to "1", whose divisor is 6800, not the initial 5800.
    auto panel = std::make_unique<ControlPanel>();
    initControlPanel(*panel);
    DrawTarget target;
    // The initial divisor belongs to none of the button's states, so once the button has been
    // pressed no number of presses brings it back.
    std::int32_t divisor = kInitialDisplacementDivisor;
    for (int press = 0; press < 4; ++press) {
        ASSERT_TRUE(keyToButton(*panel, target, 'F'));
        ASSERT_EQ(panel->pendingCommand, static_cast<std::uint16_t>(ButtonId::DisplacementFactor));
        // The divisor is read from the button's state after the key has been handled, because the
        // pending command says which button was pressed and not which state it reached.
        divisor = displacementDivisorFor(buttonState(*panel, ButtonId::DisplacementFactor));
    }
    EXPECT_EQ(buttonState(*panel, ButtonId::DisplacementFactor), kFactor1);
    EXPECT_EQ(divisor, 6800);
    EXPECT_NE(divisor, kInitialDisplacementDivisor);
}

}  // namespace
}  // namespace ostrevan
