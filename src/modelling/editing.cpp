#include "modelling/editing.h"

#include <algorithm>
#include <cmath>

#include "modelling/matrix_inverse.h"
#include "render/perspective.h"
#include "scene/object_file.h"

namespace ostrevan {

namespace {

// The vertices of the dragged element, in the order vertex, face, edge.
struct DraggedVertices {
    std::uint32_t v[6];
    int count;
};

DraggedVertices draggedVertices(const EditDrag& drag) {
    DraggedVertices d{{}, 0};
    if (drag.hasVertex) d.v[d.count++] = drag.vertex;
    if (drag.hasFace)
        for (std::uint32_t v : drag.face) d.v[d.count++] = v;
    if (drag.hasEdge)
        for (std::uint32_t v : drag.edge) d.v[d.count++] = v;
    return d;
}

int recordSize(int mode) { return mode == kEditEdge ? 6 : 4; }

// Every edit record holds its element number + 1 in the first word: 0 is no element.
bool recordEmpty(const PickRecord& r) { return recordWord(r) == 0; }

// The other vertices at exactly the positions of the element's vertices `v[0 .. count)`, each
// with the first of those it lies at. One pass over the mesh when the drag starts.
std::vector<CoincidentVertex> coincidentVertices(const Mesh& mesh, const std::uint32_t* v, int count) {
    std::vector<CoincidentVertex> found;
    Vec3 at[3];
    for (int k = 0; k < count; ++k) {
        if (v[k] >= mesh.vertexCount) return found;
        at[k] = mesh.vertices[v[k]];
    }
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i) {
        if (std::find(v, v + count, i) != v + count) continue;
        const Vec3 p = mesh.vertices[i];
        for (int k = 0; k < count; ++k)
            if (p.x == at[k].x && p.y == at[k].y && p.z == at[k].z) {
                found.push_back({i, k});
                break;
            }
    }
    return found;
}

}  // namespace

bool editDragActive(const EditDrag& drag) { return drag.hasVertex || drag.hasFace || drag.hasEdge; }

void endEditDrag(EditDrag& drag) { drag = EditDrag{}; }

ViewportPoint limitDragPosition(const Viewport& viewport, int x, int y) {
    return {std::clamp(x, 6, viewport.VW - 6), std::clamp(y, 6, viewport.VH - 6)};
}

void moveEditDrag(EditDrag& drag, const Viewport& viewport, int x, int y) {
    if (!editDragActive(drag)) return;
    const ViewportPoint p = limitDragPosition(viewport, x, y);
    drag.currentX = static_cast<std::uint16_t>(p.x);
    drag.currentY = static_cast<std::uint16_t>(p.y);
}

void drawEditMarkers(const Mesh& mesh, int mode, std::uint32_t* frameBuffer, const PickBuffer& pick) {
    if (mode != kEditVertex && mode != kEditFace && mode != kEditEdge) return;
    clearPickBuffer(pick);
    const Vec3* p = mesh.screenVertices;
    // Only what faces the viewer gets a marker: the markers of the far side would lie under those
    // of the near side, and skipping them halves the work on a large mesh. Smaller depth is
    // nearer, so a vertex faces the viewer when the sign bit of its turned normal's z is set, and
    // a triangle when its corners run counter-clockwise on the screen (x right, y down).
    if (mode == kEditVertex) {
        for (std::uint32_t i = 0; i < mesh.vertexCount; ++i)
            if (std::signbit(mesh.rotatedNormals[i].z))
                drawPickMarker(frameBuffer, pick, p[i].x, p[i].y, vertexRecord(i));
        return;
    }
    for (std::uint32_t t = 0; t < mesh.triangleCount; ++t) {
        const std::uint32_t a = mesh.triangles[t].v[0], b = mesh.triangles[t].v[1], c = mesh.triangles[t].v[2];
        const float turn = (p[b].x - p[a].x) * (p[c].y - p[b].y) - (p[b].y - p[a].y) * (p[c].x - p[b].x);
        if (!(turn < 0.0f)) continue;
        if (mode == kEditFace) {
            drawPickMarker(frameBuffer, pick, ((p[a].x + p[b].x) + p[c].x) / 3.0f,
                           ((p[a].y + p[b].y) + p[c].y) / 3.0f, faceRecord(t));
        } else {
            drawPickMarker(frameBuffer, pick, (p[a].x + p[b].x) / 2.0f, (p[a].y + p[b].y) / 2.0f, edgeRecord(t, 0));
            drawPickMarker(frameBuffer, pick, (p[b].x + p[c].x) / 2.0f, (p[b].y + p[c].y) / 2.0f, edgeRecord(t, 1));
            drawPickMarker(frameBuffer, pick, (p[c].x + p[a].x) / 2.0f, (p[c].y + p[a].y) / 2.0f, edgeRecord(t, 2));
        }
    }
}

void pickElement(EditDrag& drag, const PickBuffer& pick, int mode, int x, int y, const Mesh& mesh) {
    if (mode != kEditVertex && mode != kEditFace && mode != kEditEdge) return;
    const PickRecord r = readPickRecord(pick, x, y, recordSize(mode));
    if (recordEmpty(r)) return;
    const std::uint32_t element = recordWord(r) - 1;
    if (mode == kEditVertex) {
        drag.hasVertex = true;
        drag.vertex = element;
    } else {
        // A record left from an earlier mesh may name a triangle this one lacks.
        const int edge = recordHalf(r, 2);
        if (element >= mesh.triangleCount || (mode == kEditEdge && edge > 2)) return;
        const Triangle& t = mesh.triangles[element];
        if (mode == kEditFace) {
            drag.hasFace = true;
            for (int k = 0; k < 3; ++k) drag.face[k] = t.v[k];
        } else {
            drag.hasEdge = true;
            drag.edge[0] = t.v[edge];
            drag.edge[1] = t.v[(edge + 1) % 3];
        }
    }
    drag.coincident.clear();
    if (mesh.placement.source == kObjectKindImported) {
        const DraggedVertices d = draggedVertices(drag);
        drag.coincident = coincidentVertices(mesh, d.v, d.count);
    }
    drag.anchorX = drag.currentX = static_cast<std::uint16_t>(x);
    drag.anchorY = drag.currentY = static_cast<std::uint16_t>(y);
}

void applyDragOffsets(const EditDrag& drag, Mesh& mesh) {
    const float dx = static_cast<float>(static_cast<std::int32_t>(drag.currentX) - static_cast<std::int32_t>(drag.anchorX));
    const float dy = static_cast<float>(static_cast<std::int32_t>(drag.currentY) - static_cast<std::int32_t>(drag.anchorY));
    // Each element separately, in the order vertex, face, edge; within one element every
    // position is read before any is written.
    const auto move = [&](const std::uint32_t* v, int count) {
        Vec3 moved[3];
        for (int k = 0; k < count; ++k)
            if (v[k] < mesh.vertexCount) moved[k] = mesh.screenVertices[v[k]];
        for (int k = 0; k < count; ++k) {
            if (v[k] >= mesh.vertexCount) continue;
            moved[k].x += dx;
            moved[k].y += dy;
            mesh.screenVertices[v[k]] = moved[k];
        }
    };
    if (drag.hasVertex) move(&drag.vertex, 1);
    if (drag.hasFace) move(drag.face, 3);
    if (drag.hasEdge) move(drag.edge, 2);
    if (drag.coincident.empty()) return;
    const DraggedVertices d = draggedVertices(drag);
    for (const CoincidentVertex& c : drag.coincident)
        if (c.vertex < mesh.vertexCount && c.corner < d.count && d.v[c.corner] < mesh.vertexCount)
            mesh.screenVertices[c.vertex] = mesh.screenVertices[d.v[c.corner]];
}

void dropElement(const EditDrag& drag, const PickBuffer& pick, int mode, int x, int y, Mesh& mesh,
                 const RotationState& rotation, const Viewport& viewport) {
    if (!editDragActive(drag) || mode == kEditOff) return;
    if (recordEmpty(readPickRecord(pick, x, y, recordSize(mode)))) return;
    const Matrix3 inverse = invertMatrix(rotation.zoomedMatrix);
    const float cx = static_cast<float>(viewport.centre[0]), cy = static_cast<float>(viewport.centre[1]);
    const PerspectiveView view = perspectiveView(rotation.perspective, viewport);
    const DraggedVertices d = draggedVertices(drag);
    Vec3 model[6];
    for (int k = 0; k < d.count; ++k) {
        if (d.v[k] >= mesh.vertexCount) continue;
        const Vec3 s = orthographicPoint(mesh.screenVertices[d.v[k]], view);
        model[k] = transformPoint({s.x - cx, s.y - cy, s.z}, inverse);
        // A matrix that cannot be inverted (zoom near 0) gives no position: the mesh stays.
        if (!std::isfinite(model[k].x) || !std::isfinite(model[k].y) || !std::isfinite(model[k].z)) return;
    }
    for (int k = 0; k < d.count; ++k)
        if (d.v[k] < mesh.vertexCount) mesh.vertices[d.v[k]] = model[k];
    for (const CoincidentVertex& c : drag.coincident)
        if (c.vertex < mesh.vertexCount && c.corner < d.count && d.v[c.corner] < mesh.vertexCount)
            mesh.vertices[c.vertex] = model[c.corner];
}

}  // namespace ostrevan
