/*
 * Scales x and y by depth for the perspective view and undoes this for a single point. Both
 * directions use the same divisor and leave z as it is, so orthographicPoint can rebuild the scale
 * from a projected point; a distance of 0 turns both off.
 */
#include "render/perspective.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ostrevan {

namespace {

constexpr float kNearestShare = 1.0f / 16;

// The floor caps the magnification at 16: at distance 1600 a point with z = -1550 is divided by
// 100 instead of 50.
float divisor(float distance, float z) { return std::max(distance + z, distance * kNearestShare); }

}  // namespace

float perspectiveDistance(float zoom, float radius) {
    const double halfField = kPerspectiveField / 2 * std::numbers::pi / 180;
    const auto distance = static_cast<float>(double{zoom} * radius / std::sin(halfField));
    return std::isfinite(distance) && distance > 0 ? distance : 0;
}

PerspectiveView perspectiveView(float distance, const Viewport& viewport) {
    return {distance, static_cast<float>(viewport.centre[0]), static_cast<float>(viewport.centre[1])};
}

void projectPerspective(Vec3* points, int count, float distance) {
    if (distance <= 0) return;
    for (int i = 0; i < count; ++i) {
        const float scale = distance / divisor(distance, points[i].z);
        points[i].x *= scale;
        points[i].y *= scale;
    }
}

Vec3 orthographicPoint(Vec3 screen, const PerspectiveView& view) {
    if (view.distance <= 0) return screen;
    const float scale = divisor(view.distance, screen.z) / view.distance;
    return {(screen.x - view.centreX) * scale + view.centreX, (screen.y - view.centreY) * scale + view.centreY,
            screen.z};
}

}  // namespace ostrevan
