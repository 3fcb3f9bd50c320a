#pragma once
// The perspective view: the camera on the view axis, in front of the object's centre, at the
// distance where the object's bounding sphere just fills a 30-degree field. Screen positions are
// divided by depth about the projection centre; the depth itself stays the orthographic one, so
// the depth test and every shading model work on the projected triangles as they do on the
// orthographic ones.
#include "render/viewport.h"
#include "scene/vec3.h"

namespace ostrevan {

// The vertical field of the perspective view, in degrees.
inline constexpr double kPerspectiveField = 30;

// Where the perspective view projects from: the camera `distance` pixels in front of the plane
// through the object's centre (0 for the orthographic view) and the projection centre.
struct PerspectiveView {
    float distance = 0;
    float centreX = 0, centreY = 0;
};

// The camera distance, in pixels, for an object whose vertices lie within `radius` of its centre
// shown at `zoom`: zoom * radius / sin(15 degrees). On the plane through the centre one pixel
// stays one pixel of the orthographic view. 0 (orthographic) when that is not a finite positive
// number.
float perspectiveDistance(float zoom, float radius);

// The view for a camera distance and the viewport's projection centre.
PerspectiveView perspectiveView(float distance, const Viewport& viewport);

// Projects rotated and zoomed points (not yet centred) for a camera `distance` pixels away: x
// and y times distance / (distance + z), the divisor kept at least distance / 16 for points
// behind the camera's near side; z as it is. Distance 0 leaves the points alone.
void projectPerspective(Vec3* points, int count, float distance);

// A centred screen point of `view` back to the orthographic view's point: the inverse of
// projectPerspective about the view's centre (the same point for the orthographic view).
Vec3 orthographicPoint(Vec3 screen, const PerspectiveView& view);

}  // namespace ostrevan
