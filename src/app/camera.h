#pragma once
// The view besides the button commands: the middle-button orbit and the fit of the whole object.
#include "render/rotation.h"
#include "render/viewport.h"
#include "platform/threads.h"
#include "scene/mesh.h"

namespace ostrevan {

// The object's bounding sphere fills this share of the viewport's smaller side after a fit.
inline constexpr double kFitShare = 0.9;

// Turns the view from its present orientation by a mouse motion of (dx, dy) pixels: horizontal
// motion about the screen's vertical axis, vertical motion about its horizontal axis, half an
// angle step (1/512 of a turn) per pixel, the side facing the viewer following the mouse.
void orbitView(RotationState& rotation, int dx, int dy);

// The distance from the origin of the vertex farthest from it (0 for no vertices; not finite
// when a coordinate is not), shared among the participants of pool (none: on this thread).
double boundingRadius(const Mesh& mesh, WorkerPool* pool);

// view = view, then a turn by `yaw` radians about the screen's vertical axis, then by `pitch`
// about its horizontal axis (row vectors; positive yaw moves the front right, positive pitch
// moves it down, the top towards the viewer).
void turnAboutScreenAxes(double view[3][3], double yaw, double pitch);

// The zoom at which a sphere about the origin through the vertex farthest from it spans
// kFitShare of the viewport's smaller side, so the object stays inside at every angle. An
// object without extent gives the start-up zoom, VH / 2. Kept within kMinZoom..kMaxZoom. The
// farthest vertex is sought on pool's participants, as boundingRadius does.
float fittingZoom(const Mesh& mesh, const Viewport& viewport, WorkerPool* pool);

// The farthest a pan takes the projection centre from the viewport's middle, each way: far
// enough to bring any part of an object at the largest zoom to the middle.
inline constexpr std::int32_t kMaxPan = 16384;

// Moves the object with the cursor: the pan grows by (dx, dy) pixels, kept within kMaxPan.
void panView(RotationState& rotation, int dx, int dy);

// Multiplies the zoom by `factor` in the steps of steppedZoom and pans so that the point under
// (x, y), a viewport pixel, stays there (to the nearest pixel).
void zoomAbout(RotationState& rotation, const Viewport& viewport, float factor, int x, int y);

// Angles to 0, the orbit and the pan undone, and the fitting zoom.
void fitView(RotationState& rotation, const Mesh& mesh, const Viewport& viewport, WorkerPool* pool);

// How far above the object the start view of an imported object looks from, in degrees: a model
// lying in its ground plane shows rather than standing edge-on.
inline constexpr double kStartElevationDegrees = 20;

// The view a fresh start with this object gets, for every view that starts from it (start-up,
// O, a drop, a rendered picture). The up axis is already in the mesh (it turned the vertices),
// so that the rotary's y turn spins the object about its up axis. An object that came through
// the importer is fitted as fitView fits it and seen from kStartElevationDegrees above: the
// orbit tilts the view so that the object's top leans towards the viewer. A .3ds or .asc file
// and a built-in object get the start-up view: angles 0, no orbit, zoom VH / 2.
void startView(RotationState& rotation, const Mesh& mesh, const Viewport& viewport, WorkerPool* pool);

// The elevation of the start view, in degrees: kStartElevationDegrees for an object that came
// through the importer, 0 for the rest.
double startElevation(const Mesh& mesh);

}  // namespace ostrevan
