#pragma once
// The view besides the button commands: the middle-button orbit and the fit of the whole object.
#include "render/rotation.h"
#include "render/viewport.h"
#include "scene/mesh.h"

namespace ostrevan {

// The object's bounding sphere fills this share of the viewport's smaller side after a fit.
inline constexpr double kFitShare = 0.9;

// Turns the view from its present orientation by a mouse motion of (dx, dy) pixels: horizontal
// motion about the screen's vertical axis, vertical motion about its horizontal axis, half an
// angle step (1/512 of a turn) per pixel, the side facing the viewer following the mouse.
void orbitView(RotationState& rotation, int dx, int dy);

// view = view, then a turn by `yaw` radians about the screen's vertical axis, then by `pitch`
// about its horizontal axis (row vectors; positive yaw moves the front right, positive pitch
// moves it down, the top towards the viewer).
void turnAboutScreenAxes(double view[3][3], double yaw, double pitch);

// The zoom at which a sphere about the origin through the vertex farthest from it spans
// kFitShare of the viewport's smaller side, so the object stays inside at every angle. An
// object without extent gives the start-up zoom, VH / 2. Kept within kMinZoom..kMaxZoom.
float fittingZoom(const Mesh& mesh, const Viewport& viewport);

// Angles to 0, the orbit undone, and the fitting zoom.
void fitView(RotationState& rotation, const Mesh& mesh, const Viewport& viewport);

}  // namespace ostrevan
