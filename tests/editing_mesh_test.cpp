/*
 * Drives edit markers through a whole drag and checks both the screen positions and the model
 * positions that result. Model vertices are projected into screenVertices, markers for them are
 * drawn into the frame together with records in the pick buffer, and a press turns the record
 * under a pixel into an EditDrag. Moving the drag shifts the screen copy, and the drop carries
 * that shift back into the model vertices. The order counts: a press or release reads whatever
 * records the last marker drawing left, so markers have to be drawn after projecting and again
 * after the offsets are applied. The later tests also check which vertices at the same place
 * travel together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "editing_fixture.h"
#include "mesh_files.h"
#include "modelling/editing.h"
#include "raster/draw_target.h"
#include "scene/matrices.h"
#include "scene/object_file.h"
#include "scene/preparation.h"
#include "temp_folder.h"

namespace ostrevan {
namespace {

// The frame driver's projection: positions times zoomedMatrix plus the viewport centre. Every
// vertex is taken as facing the viewer.
void project(Mesh& mesh, RotationState& rotation, const Viewport& viewport) {
    const SinCos x = angleSinCos(rotation.angleX), y = angleSinCos(rotation.angleY), z = angleSinCos(rotation.angleZ);
    rotation.rotationMatrix = buildRotation(x.sin, x.cos, y.sin, y.cos, z.sin, z.cos);
    // The zoom goes into a copy, so rotationMatrix stays a pure rotation while zoomedMatrix
    // carries both. The drop is handed this same state and has to undo exactly what was applied
    // here.
    rotation.zoomedMatrix = rotation.rotationMatrix;
    scaleMatrix(rotation.zoomedMatrix, rotation.zoom);
    transformPoints(mesh.vertices, mesh.screenVertices, mesh.vertexCount, rotation.zoomedMatrix);
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i) {
        // The integer halves give the centre (32, 24) for the 64 x 48 viewport, so a model point
        // at the origin lands there.
        mesh.screenVertices[i].x += static_cast<float>(viewport.VW / 2);
        mesh.screenVertices[i].y += static_cast<float>(viewport.VH / 2);
        mesh.rotatedNormals[i] = {0, 0, -1};
    }
}

// Rounds to the nearest pixel, as the markers are placed: 30.4 gives 30 and 20.6 gives 21. A cast
// alone would truncate the second to 20.
int nearest(float v) { return static_cast<int>(std::lrint(v)); }

// Five vertices cover the cases of the marker drawing: two are drawn, one is too close to the
// border and two face away. The same points are then pressed, so that what is seen and what can be
// picked agree.
TEST(EditingMarkers, VertexMarkersArePickedByTheirRecordAndNotBetween) {
    TestScreen s;
    TestMesh m({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{{0, 1, 2}}});
    m.mesh.screenVertices[0] = {10.0f, 10.0f, 0};
    m.mesh.screenVertices[1] = {30.4f, 20.6f, 0};  // rounds to (30, 21)
    m.mesh.screenVertices[2] = {4.0f, 20.0f, 0};   // x = 4 is too close to the border
    m.mesh.screenVertices[3] = {50.0f, 30.0f, 0};  // faces away: +0 z
    m.mesh.screenVertices[4] = {50.0f, 10.0f, 0};  // faces away: positive z
    // Vertex 1 gets a normal z of -0.0 and still counts as facing the viewer, while vertex 3 with
    // +0 does not. The sign bit decides here; a plain z < 0 would drop vertex 1, because -0.0
    // compares equal to zero.
    for (int i = 0; i < 3; ++i) m.mesh.rotatedNormals[i] = {0.6f, 0.0f, i == 0 ? -0.8f : -0.0f};
    m.mesh.rotatedNormals[4] = {0.0f, 0.6f, 0.8f};
    drawEditMarkers(m.mesh, kEditVertex, s.frame.data(), s.pick);

    // The block covers x - 3 .. x + 2 and y - 3 .. y + 2.
    EXPECT_EQ(s.pixel(7, 7), kYellow);
    EXPECT_EQ(s.pixel(12, 12), kYellow);
    EXPECT_EQ(s.pixel(13, 12), 0u);
    EXPECT_EQ(s.pixel(12, 13), 0u);
    // Vertex 1 rounds to (30, 21), so its block runs over columns 27 .. 32 and rows 18 .. 23; this
    // is its first corner, and the press at (31, 22) below falls inside it.
    EXPECT_EQ(s.pixel(27, 18), kYellow);
    EXPECT_EQ(s.pixel(4, 20), 0u);
    EXPECT_EQ(s.pixel(50, 30), 0u);
    EXPECT_EQ(s.pixel(50, 10), 0u);

    EditDrag drag;
    pickElement(drag, s.pick, kEditVertex, 20, 15, m.mesh);  // between the markers
    EXPECT_FALSE(editDragActive(drag));
    pickElement(drag, s.pick, kEditVertex, 4, 20, m.mesh);  // the undrawn marker
    EXPECT_FALSE(editDragActive(drag));
    pickElement(drag, s.pick, kEditVertex, 12, 7, m.mesh);
    ASSERT_TRUE(drag.hasVertex);
    EXPECT_EQ(drag.vertex, 0);
    // The anchor is the pressed pixel, not the marker's centre (10, 10), and the current position
    // starts out equal to it. The offset is therefore zero until the drag moves, and the vertex
    // does not jump to the cursor.
    EXPECT_EQ(drag.anchorX, 12);
    EXPECT_EQ(drag.currentY, 7);
    EditDrag second;
    pickElement(second, s.pick, kEditVertex, 31, 22, m.mesh);
    EXPECT_TRUE(second.hasVertex && second.vertex == 1);
    EditDrag away;
    pickElement(away, s.pick, kEditVertex, 50, 30, m.mesh);
    EXPECT_FALSE(editDragActive(away));
}

// Two triangles that face the viewer (counter-clockwise on the screen) share the edge (1, 2);
// a third, clockwise one faces away and gets no markers.
TEST(EditingMarkers, BothMarkersOfASharedEdgePickTheSameVertices) {
    TestScreen s;
    TestMesh m(std::vector<Vec3>(7, Vec3{0, 0, 0}), {{{0, 2, 1}}, {{1, 2, 3}}, {{4, 5, 6}}});
    const Vec3 p[7] = {{10, 10, 0}, {30, 10, 0}, {10, 30, 0}, {30, 30, 0}, {40, 10, 0}, {50, 10, 0}, {40, 20, 0}};
    for (int i = 0; i < 7; ++i) m.mesh.screenVertices[i] = p[i];
    drawEditMarkers(m.mesh, kEditEdge, s.frame.data(), s.pick);
    EditDrag drag;
    pickElement(drag, s.pick, kEditEdge, 20, 20, m.mesh);  // midpoint of vertices 1 and 2
    ASSERT_TRUE(drag.hasEdge);
    // Both triangles put a marker at (20, 20), one naming the edge as 2, 1 and the other as 1, 2.
    // The set accepts whichever record is on top.
    EXPECT_EQ((std::set<std::uint32_t>{drag.edge[0], drag.edge[1]}), (std::set<std::uint32_t>{1, 2}));
    EditDrag other;
    pickElement(other, s.pick, kEditEdge, 10, 20, m.mesh);  // midpoint of (a, b) = (0, 2)
    ASSERT_TRUE(other.hasEdge);
    EXPECT_EQ(other.edge[0], 0);
    EXPECT_EQ(other.edge[1], 2);
    // (45, 10) is the midpoint of vertices 4 and 5, where the third triangle would have its marker
    // if it faced the viewer.
    EXPECT_EQ(s.pixel(45, 10), 0u);
    EditDrag away;
    pickElement(away, s.pick, kEditEdge, 45, 10, m.mesh);
    EXPECT_FALSE(editDragActive(away));
    // A record left by a larger mesh names a triangle the current one lacks: nothing is picked.
    EditDrag second;
    pickElement(second, s.pick, kEditEdge, 20, 30, m.mesh);  // the second triangle's (2, 3)
    ASSERT_TRUE(second.hasEdge && second.edge[0] == 2 && second.edge[1] == 3);
    TestMesh smaller(std::vector<Vec3>(3, Vec3{0, 0, 0}), {{{0, 2, 1}}});
    EditDrag stale;
    // The pick buffer is deliberately not redrawn for the smaller mesh, so the pixel still holds
    // the record of the second triangle, and the mesh passed in has just one.
    pickElement(stale, s.pick, kEditEdge, 20, 30, smaller.mesh);
    EXPECT_FALSE(editDragActive(stale));
}

// The vertex usually lies between pixels, yet the press is at a whole one. If the drop took the
// pixel as the new position, half a pixel at zoom 20 would shift the vertex by 0.5 / 20 = 0.025,
// far beyond the 1e-5 allowed; only the distance from press to release may count.
TEST(EditingDrag, APickAndDropWithoutMovingPutsTheVertexBack) {
    struct Case {
        std::uint32_t ax, ay, az;
        float zoom;
    };
    const Case cases[] = {{0, 0, 0, 20.0f},     {37, 200, 5, 17.3f},  {100, 64, 250, 9.5f},
                          {255, 128, 31, 22.5f}, {37, 200, 5, kMinZoom}};
    // The farthest of these is about 0.81 from the origin. At zoom 22.5 that is some 18.3 pixels
    // from the centre, so under any rotation its marker keeps clear of the rows at the border,
    // where it would not be drawn.
    const Vec3 model[] = {{0.5f, -0.25f, 0.125f}, {-0.6f, 0.3f, -0.2f}, {0.1f, 0.7f, 0.4f}};
    for (const Case& c : cases) {
        for (const Vec3& position : model) {
            TestScreen s;
            TestMesh m({position}, {{{0, 0, 0}}});
            RotationState rotation;
            rotation.angleX = c.ax;
            rotation.angleY = c.ay;
            rotation.angleZ = c.az;
            rotation.zoom = c.zoom;
            project(m.mesh, rotation, s.viewport);
            drawEditMarkers(m.mesh, kEditVertex, s.frame.data(), s.pick);
            const int px = nearest(m.mesh.screenVertices[0].x), py = nearest(m.mesh.screenVertices[0].y);
            EditDrag drag;
            pickElement(drag, s.pick, kEditVertex, px, py, m.mesh);
            ASSERT_TRUE(drag.hasVertex && drag.vertex == 0) << "angles " << c.ax << " " << c.ay << " " << c.az;
            applyDragOffsets(drag, m.mesh);
            dropElement(drag, s.pick, kEditVertex, px, py, m.mesh, rotation, s.viewport);
            EXPECT_NEAR(m.mesh.vertices[0].x, position.x, 1e-5f);
            EXPECT_NEAR(m.mesh.vertices[0].y, position.y, 1e-5f);
            EXPECT_NEAR(m.mesh.vertices[0].z, position.z, 1e-5f);
        }
    }
}

// Zoom 0 flattens the model to a point, and 1e-39 is a subnormal float whose reciprocal overflows.
// The vertex lands on the centre (32, 24) in both cases and can be picked, but there is no usable
// way back to model space, so the coordinates must stay bit for bit what they were.
TEST(EditingDrag, ADropWhereTheZoomedMatrixCannotBeInvertedLeavesTheMesh) {
    for (const float zoom : {0.0f, 1e-39f}) {
        TestScreen s;
        const Vec3 position{0.5f, -0.25f, 0.125f};
        TestMesh m({position}, {{{0, 0, 0}}});
        RotationState rotation;
        rotation.angleY = 40;
        rotation.zoom = zoom;
        project(m.mesh, rotation, s.viewport);
        drawEditMarkers(m.mesh, kEditVertex, s.frame.data(), s.pick);
        EditDrag drag;
        pickElement(drag, s.pick, kEditVertex, 32, 24, m.mesh);
        ASSERT_TRUE(drag.hasVertex) << zoom;
        dropElement(drag, s.pick, kEditVertex, 32, 24, m.mesh, rotation, s.viewport);
        EXPECT_EQ(m.mesh.vertices[0].x, position.x) << zoom;
        EXPECT_EQ(m.mesh.vertices[0].y, position.y) << zoom;
        EXPECT_EQ(m.mesh.vertices[0].z, position.z) << zoom;
    }
}

TEST(EditingDrag, ADraggedFaceMovesAsAWholeAndIsWrittenBack) {
    TestScreen s;
    const std::vector<Vec3> model = {{-0.3f, -0.2f, 0.1f}, {0.4f, -0.1f, -0.3f}, {0.0f, 0.5f, 0.2f}, {0.9f, 0.9f, 0.9f}};
    TestMesh m(model, {{{0, 1, 2}}});  // vertex 3 belongs to no face
    RotationState rotation;
    rotation.angleX = 20;
    rotation.angleY = 70;
    rotation.zoom = 24.0f;
    project(m.mesh, rotation, s.viewport);
    const std::vector<Vec3> before(m.mesh.screenVertices.data(), m.mesh.screenVertices + 4);
    drawEditMarkers(m.mesh, kEditFace, s.frame.data(), s.pick);

    // The face's marker sits at the mean of its three projected corners, so this is the pixel to
    // press.
    const float cx = ((before[0].x + before[1].x) + before[2].x) / 3.0f;
    const float cy = ((before[0].y + before[1].y) + before[2].y) / 3.0f;
    EditDrag drag;
    pickElement(drag, s.pick, kEditFace, nearest(cx), nearest(cy), m.mesh);
    ASSERT_TRUE(drag.hasFace);
    ASSERT_EQ(drag.face[0], 0);
    moveEditDrag(drag, s.viewport, drag.anchorX + 5, drag.anchorY - 3);

    // The frame driver applies the offset; every corner moves by exactly (5, -3), depth kept.
    applyDragOffsets(drag, m.mesh);
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(m.mesh.screenVertices[v].x, before[v].x + 5.0f);
        EXPECT_EQ(m.mesh.screenVertices[v].y, before[v].y - 3.0f);
        EXPECT_EQ(m.mesh.screenVertices[v].z, before[v].z);
    }
    EXPECT_EQ(m.mesh.screenVertices[3].x, before[3].x);

    // The release looks for a record under its own pixel, so the markers must follow the shifted
    // corners before the drop.
    drawEditMarkers(m.mesh, kEditFace, s.frame.data(), s.pick);
    dropElement(drag, s.pick, kEditFace, drag.currentX, drag.currentY, m.mesh, rotation, s.viewport);
    EXPECT_EQ(m.mesh.vertices[3].x, model[3].x);
    // Projecting again overwrites the shifted screen copy with positions computed from the model,
    // so the checks below see what the drop wrote and not the offsets applied earlier.
    project(m.mesh, rotation, s.viewport);  // the next frame draws the face where it was dropped
    for (int v = 0; v < 3; ++v) {
        EXPECT_NEAR(m.mesh.screenVertices[v].x, before[v].x + 5.0f, 1e-4f);
        EXPECT_NEAR(m.mesh.screenVertices[v].y, before[v].y - 3.0f, 1e-4f);
        EXPECT_NEAR(m.mesh.screenVertices[v].z, before[v].z, 1e-4f);
    }
}

// The drag is filled in by hand to reach a state a normal pick would hardly give. The offset is
// (14 - 10, 8 - 10) = (4, -2), so vertex 0 goes from (10, 10) to (14, 8); moving it once per
// mention would end at (18, 6). Index 40000 lies beyond the two vertices and must not be used to
// reach memory.
TEST(EditingDrag, ADegenerateFaceMovesItsRepeatedVertexOnceAndBadNumbersAreSkipped) {
    TestMesh m({{0, 0, 0}, {0, 0, 0}}, {{{0, 0, 1}}});
    m.mesh.screenVertices[0] = {10, 10, 1};
    m.mesh.screenVertices[1] = {20, 20, 1};
    EditDrag drag;
    drag.hasFace = true;
    drag.face[0] = drag.face[1] = 0;
    drag.face[2] = 40000;  // a stale record naming no vertex of this mesh
    drag.anchorX = 10;
    drag.currentX = 14;
    drag.anchorY = 10;
    drag.currentY = 8;
    applyDragOffsets(drag, m.mesh);
    EXPECT_EQ(m.mesh.screenVertices[0].x, 14.0f);
    EXPECT_EQ(m.mesh.screenVertices[0].y, 8.0f);
    EXPECT_EQ(m.mesh.screenVertices[1].x, 20.0f);
}

TEST(EditingDrag, AReleaseWithoutARecordWritesNothing) {
    TestScreen s;
    const std::vector<Vec3> model = {{0.1f, 0.2f, 0.3f}, {-0.4f, 0.1f, 0.0f}, {0.3f, -0.5f, 0.2f}};
    TestMesh m(model, {{{0, 1, 2}}});
    RotationState rotation;
    rotation.zoom = 20.0f;
    project(m.mesh, rotation, s.viewport);
    drawEditMarkers(m.mesh, kEditVertex, s.frame.data(), s.pick);
    EditDrag drag;
    pickElement(drag, s.pick, kEditVertex, nearest(m.mesh.screenVertices[0].x), nearest(m.mesh.screenVertices[0].y), m.mesh);
    ASSERT_TRUE(drag.hasVertex);
    moveEditDrag(drag, s.viewport, 500, -20);  // limited to 6 pixels inside the border
    // The column is limited to 64 - 6 = 58, and the row, pulled above the viewport, to 6.
    EXPECT_EQ(drag.currentX, 58);
    EXPECT_EQ(drag.currentY, 6);
    applyDragOffsets(drag, m.mesh);
    // The first release is inside the viewport but on a pixel without a marker; the others are
    // outside it, including one past each edge by the smallest step on the left, right and bottom,
    // where an unchecked lookup would read a wrong or foreign record.
    const int releases[][2] = {{58, 42}, {-1, 10}, {64, 10}, {10, 48}, {3000, -3000}};
    for (const auto& r : releases) dropElement(drag, s.pick, kEditVertex, r[0], r[1], m.mesh, rotation, s.viewport);
    for (int v = 0; v < 3; ++v) EXPECT_EQ(m.mesh.vertices[v].x, model[v].x);
}

// How many vertices lie at each distinct position.
std::map<std::tuple<float, float, float>, int> positionCounts(const Mesh& mesh) {
    // The keys are exact floats, so two vertices that differ in the last bit count as two places.
    // That makes the map a strict test of whether corners still coincide.
    std::map<std::tuple<float, float, float>, int> counts;
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i)
        ++counts[{mesh.vertices[i].x, mesh.vertices[i].y, mesh.vertices[i].z}];
    return counts;
}

// Drags the element under (x, y) by (dx, dy) as the window does: press, move, a frame with the
// offsets and fresh markers, release where the marker went.
EditDrag dragElement(TestScreen& s, Mesh& mesh, RotationState& rotation, int mode, int x, int y, int dx, int dy) {
    // The caller must have drawn markers of the same mode for the current screen positions, since
    // the press reads their records.
    EditDrag drag;
    pickElement(drag, s.pick, mode, x, y, mesh);
    if (!editDragActive(drag)) return drag;
    moveEditDrag(drag, s.viewport, x + dx, y + dy);
    applyDragOffsets(drag, mesh);
    drawEditMarkers(mesh, mode, s.frame.data(), s.pick);
    // The release uses the drag's current position and not x + dx, y + dy, because the move may
    // have been limited at the border.
    dropElement(drag, s.pick, mode, drag.currentX, drag.currentY, mesh, rotation, s.viewport);
    return drag;
}

// An imported box with one normal per face keeps each corner as three vertices at one place:
// dragging one of them, or a face, carries the others along and the box stays closed.
TEST(EditingDrag, AnImportedCornerMovesWithTheVerticesThatShareItsPlace) {
    TempFolder folder;
    ObjectImage image;
    Mesh mesh;
    std::string reason;
    ASSERT_TRUE(openObject(folder.write("box.obj", mesh_files::boxObjWithFaceNormals()), image, mesh, reason)) << reason;
    ASSERT_EQ(mesh.vertexCount, 24u);
    // The kind of object decides whether vertices at the same place move together; the .3ds test
    // below has the opposite outcome.
    ASSERT_EQ(mesh.placement.source, kObjectKindImported);
    refreshObject(mesh, kMappingPlaneXY);
    float radius = 0;
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i)
        radius = std::max(radius, std::hypot(mesh.vertices[i].x, mesh.vertices[i].y, mesh.vertices[i].z));
    TestScreen s;
    RotationState rotation;
    rotation.angleX = 20;
    rotation.angleY = 35;
    // The farthest vertex ends up 16 pixels from the centre, so whatever the angles the box stays
    // within rows 8 .. 40.
    rotation.zoom = 16.0f / radius;  // the whole box inside the 64 x 48 viewport
    project(mesh, rotation, s.viewport);
    drawEditMarkers(mesh, kEditVertex, s.frame.data(), s.pick);
    const Vec3 corner = mesh.vertices[0];
    const int px = nearest(mesh.screenVertices[0].x), py = nearest(mesh.screenVertices[0].y);
    std::vector<std::uint32_t> shared;
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i)
        if (mesh.vertices[i].x == corner.x && mesh.vertices[i].y == corner.y && mesh.vertices[i].z == corner.z)
            shared.push_back(i);
    ASSERT_EQ(shared.size(), 3u);

    EditDrag drag;
    pickElement(drag, s.pick, kEditVertex, px, py, mesh);
    ASSERT_TRUE(drag.hasVertex);
    // The three markers lie on the same pixels, so the press may yield any of the three vertices.
    ASSERT_NE(std::find(shared.begin(), shared.end(), drag.vertex), shared.end());
    moveEditDrag(drag, s.viewport, px + 5, py - 4);
    const std::vector<Vec3> before(mesh.screenVertices.data(), mesh.screenVertices + mesh.vertexCount);
    applyDragOffsets(drag, mesh);
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i) {
        const bool moves = std::find(shared.begin(), shared.end(), i) != shared.end();
        EXPECT_EQ(mesh.screenVertices[i].x, before[i].x + (moves ? 5.0f : 0.0f)) << i;
        EXPECT_EQ(mesh.screenVertices[i].y, before[i].y - (moves ? 4.0f : 0.0f)) << i;
    }
    drawEditMarkers(mesh, kEditVertex, s.frame.data(), s.pick);
    dropElement(drag, s.pick, kEditVertex, drag.currentX, drag.currentY, mesh, rotation, s.viewport);
    const Vec3 moved = mesh.vertices[shared[0]];
    EXPECT_FALSE(moved.x == corner.x && moved.y == corner.y && moved.z == corner.z);
    // The companions must receive identical floats, not merely close ones, or the next drag would
    // no longer find them at one place.
    for (std::uint32_t v : shared) {
        EXPECT_EQ(mesh.vertices[v].x, moved.x) << v;
        EXPECT_EQ(mesh.vertices[v].y, moved.y) << v;
        EXPECT_EQ(mesh.vertices[v].z, moved.z) << v;
    }
    auto counts = positionCounts(mesh);
    EXPECT_EQ(counts.size(), 8u);
    for (const auto& [at, count] : counts) EXPECT_EQ(count, 3);

    // A face: its three corners take their six companions along.
    const auto beforeFace = counts;
    // The model has changed and screenVertices still holds the dragged positions, so both they and
    // the markers are renewed before the next press.
    project(mesh, rotation, s.viewport);
    drawEditMarkers(mesh, kEditFace, s.frame.data(), s.pick);
    const Vec3* p = mesh.screenVertices.data();
    const auto facing = [&](const Triangle& f) {
        const Vec3 a = p[f.v[0]], b = p[f.v[1]], c = p[f.v[2]];
        // The cross product of two successive edges is negative for a face turned to the viewer,
        // with rows counting downwards. For (10, 10), (10, 30), (30, 10) it is 0 x -20 - 20 x 20 =
        // -400.
        return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x) < 0.0f;
    };
    const Triangle& t = *std::find_if(mesh.triangles.data(), mesh.triangles + mesh.triangleCount, facing);
    EditDrag face = dragElement(s, mesh, rotation, kEditFace, nearest((p[t.v[0]].x + p[t.v[1]].x + p[t.v[2]].x) / 3),
                                nearest((p[t.v[0]].y + p[t.v[1]].y + p[t.v[2]].y) / 3), -6, 3);
    ASSERT_TRUE(face.hasFace);
    // Three vertices lie at each corner and the face owns one of them, which leaves 3 x 2 = 6
    // companions; the face's own vertices are not listed.
    EXPECT_EQ(face.coincident.size(), 6u);
    counts = positionCounts(mesh);
    // Without this check a drag that wrote nothing would pass too, as the box was closed before.
    EXPECT_NE(counts, beforeFace);
    EXPECT_EQ(counts.size(), 8u);
    for (const auto& [at, count] : counts) EXPECT_EQ(count, 3);
}

// A .3ds object's vertices are its file's own: of two at one place only the dragged one moves.
TEST(EditingDrag, A3dsVertexMovesAloneFromOneAtTheSamePlace) {
    TestScreen s;
    const Vec3 at{0.2f, -0.1f, 0.3f};
    TestMesh m({at, at, {-0.4f, 0.3f, 0.0f}}, {{{0, 1, 2}}});
    m.mesh.placement.source = kObjectKind3ds;
    RotationState rotation;
    rotation.zoom = 20.0f;
    project(m.mesh, rotation, s.viewport);
    drawEditMarkers(m.mesh, kEditVertex, s.frame.data(), s.pick);
    const EditDrag drag = dragElement(s, m.mesh, rotation, kEditVertex, nearest(m.mesh.screenVertices[0].x),
                                      nearest(m.mesh.screenVertices[0].y), 4, 4);
    ASSERT_TRUE(drag.hasVertex);
    EXPECT_TRUE(drag.coincident.empty());
    // Both vertices at the shared place have markers on the same pixels, so the test takes
    // whichever was picked and expects the other one to stay.
    const std::uint32_t still = drag.vertex == 0 ? 1 : 0;
    // Four pixels at zoom 20 are 0.2 model units, so 0.1 clearly tells a move from rounding.
    EXPECT_GT(m.mesh.vertices[drag.vertex].x, at.x + 0.1f);
    EXPECT_EQ(m.mesh.vertices[still].x, at.x);
    EXPECT_EQ(m.mesh.vertices[still].y, at.y);
}

}  // namespace
}  // namespace ostrevan
