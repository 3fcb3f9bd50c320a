#pragma once
// Mesh editing: markers on every vertex, face or edge, grabbing one with the mouse, moving it
// with the drag and writing the dragged vertices back into the model on release.
#include <cstdint>
#include <vector>

#include "modelling/pick_buffer.h"
#include "render/rotation.h"
#include "render/viewport.h"
#include "scene/mesh.h"

namespace ostrevan {

// The "edit mesh." states in button order.
enum EditMode : int { kEditOff = 0, kEditVertex = 1, kEditFace = 2, kEditEdge = 3 };

// A vertex that goes with the dragged element: it lies exactly where the element's vertex
// `corner` lies (0 for a vertex, 0 .. 2 for a face, 0 .. 1 for an edge).
struct CoincidentVertex {
    std::uint32_t vertex;
    int corner;
};

// The element being dragged (at most one) and the press and latest drag positions, viewport
// pixels. A drag is active while one of the three elements is set. For an imported object,
// whose importer splits a corner into several vertices where its normals or texture
// coordinates differ, `coincident` holds the other vertices at the element's positions, so
// that the drag moves the corner as a whole and the surface stays closed.
struct EditDrag {
    bool hasVertex = false;
    std::uint32_t vertex = 0;
    bool hasFace = false;
    std::uint32_t face[3] = {0, 0, 0};
    bool hasEdge = false;
    std::uint32_t edge[2] = {0, 0};
    std::uint16_t anchorX = 0, anchorY = 0;
    std::uint16_t currentX = 0, currentY = 0;
    std::vector<CoincidentVertex> coincident;
};

struct ViewportPoint {
    int x, y;
};

bool editDragActive(const EditDrag& drag);

// Ends the drag: no element, anchor and current (0, 0).
void endEditDrag(EditDrag& drag);

// A mouse position limited to 6 .. VW - 6 and 6 .. VH - 6: the drag positions and the texture
// area corners never come closer to the border.
ViewportPoint limitDragPosition(const Viewport& viewport, int x, int y);

// A mouse move during an active drag: the current position becomes (x, y) limited as above.
// Does nothing while no drag is active.
void moveEditDrag(EditDrag& drag, const Viewport& viewport, int x, int y);

// Clears the whole PickBuffer, then draws the markers of `mode` (kEditVertex, kEditFace,
// kEditEdge) from mesh.screenVertices, for the elements that face the viewer: per vertex whose
// rotatedNormals z has its sign bit set, at its position with vertexRecord(i); per triangle t
// whose screen corners a, b, c run counter-clockwise (x right, y down; zero area counts as
// facing away), at ((Pa + Pb) + Pc) / 3 with faceRecord(t), or at the midpoints of (a, b),
// (b, c), (c, a) with edgeRecord(t, 0 .. 2). drawPickMarker skips what lies outside the
// viewport. kEditOff draws nothing and clears nothing.
void drawEditMarkers(const Mesh& mesh, int mode, std::uint32_t* frameBuffer, const PickBuffer& pick);

// A left press at viewport pixel (x, y): in a mode other than kEditOff, the record of the mode
// under the press names the element to drag (a face or an edge by its vertices in `mesh`), and
// anchor and current become (x, y). For an imported object (placement source
// kObjectKindImported) every other vertex at exactly the position of one of the element's
// vertices is listed in `coincident`; for any other object the list stays empty. An empty
// record, one naming no triangle of `mesh`, or kEditOff leaves `drag` unchanged.
void pickElement(EditDrag& drag, const PickBuffer& pick, int mode, int x, int y, const Mesh& mesh);

// The frame driver's editing offsets, between the transforms and the centring: adds
// (current - anchor) (unsigned 16-bit positions, 32-bit difference, as floats) to x and y of
// the screenVertices of the dragged vertex, face and edge. All positions of an element are read
// before any is written, so a vertex named twice moves once. Each coincident vertex then takes
// the moved screen position of the element's vertex it lies at. Vertex numbers at or above
// vertexCount are skipped.
void applyDragOffsets(const EditDrag& drag, Mesh& mesh);

// A left release at viewport pixel (x, y) (not limited; outside the viewport reads as empty)
// while a drag is active: if the record of `mode` under the release is not empty, each vertex
// of the dragged element gets (its screenVertices, taken back to the orthographic view, minus
// (centre x, centre y, 0)) times the inverse of
// rotation.zoomedMatrix written into vertices, all read before any is written; each coincident
// vertex gets the position of the element's vertex it lies at. Normals and texture coordinates
// are left as they are. Vertex numbers at or above vertexCount are
// skipped. Nothing is written when a position comes out not finite (a matrix that cannot be
// inverted). The caller ends the drag afterwards (endEditDrag).
void dropElement(const EditDrag& drag, const PickBuffer& pick, int mode, int x, int y, Mesh& mesh,
                 const RotationState& rotation, const Viewport& viewport);

}  // namespace ostrevan
