#include "app/camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "scene/object_file.h"

namespace ostrevan {

namespace {

constexpr double kOrbitRadiansPerPixel = std::numbers::pi / 256;

// product = a times b, 3 x 3, in double.
void multiply(const double a[3][3], const double b[3][3], double product[3][3]) {
    double m[3][3];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m[row][column] = a[row][0] * b[0][column] + a[row][1] * b[1][column] + a[row][2] * b[2][column];
    std::copy(&m[0][0], &m[0][0] + 9, &product[0][0]);
}

}  // namespace

void orbitView(RotationState& rotation, int dx, int dy) {
    if (dx == 0 && dy == 0) return;
    // The side facing the viewer follows the mouse (y grows downwards).
    turnAboutScreenAxes(rotation.orbit, dx * kOrbitRadiansPerPixel, dy * kOrbitRadiansPerPixel);
    rotation.orbited = true;
}

void turnAboutScreenAxes(double view[3][3], double a, double b) {
    // Row-vector turns. About the screen's vertical axis: x' = x cos a - z sin a, z' = x sin a +
    // z cos a, so a point in front (negative depth) moves right for a > 0. About the horizontal
    // axis likewise with y: it moves down for b > 0.
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    const double yaw[3][3] = {{ca, 0, sa}, {0, 1, 0}, {-sa, 0, ca}};
    const double pitch[3][3] = {{1, 0, 0}, {0, cb, sb}, {0, -sb, cb}};
    multiply(view, yaw, view);
    multiply(view, pitch, view);
}

double boundingRadius(const Mesh& mesh, WorkerPool* pool) {
    const std::uint32_t size = pieceSizeFor(pool, mesh.vertexCount);
    std::vector<double> farthest(pieceCount(mesh.vertexCount, size), 0.0);
    forPieces(pool, mesh.vertexCount, size, [&](std::uint32_t first, std::uint32_t last, std::uint32_t piece) {
        double f = 0;
        for (std::uint32_t i = first; i < last; ++i) {
            const Vec3 v = mesh.vertices[i];
            f = std::max(f, double{v.x} * v.x + double{v.y} * v.y + double{v.z} * v.z);
        }
        farthest[piece] = f;
    });
    double f = 0;
    for (const double piece : farthest) f = std::max(f, piece);
    return std::sqrt(f);
}

float fittingZoom(const Mesh& mesh, const Viewport& viewport, WorkerPool* pool) {
    const double farthest = boundingRadius(mesh, pool);
    if (!(farthest > 0) || !std::isfinite(farthest)) return static_cast<float>(viewport.VH / 2);
    const auto zoom = static_cast<float>(kFitShare * std::min(viewport.VW, viewport.VH) / 2 / farthest);
    return std::clamp(zoom, kMinZoom, kMaxZoom);
}

void panView(RotationState& rotation, int dx, int dy) {
    rotation.panX = std::clamp(rotation.panX + dx, -kMaxPan, kMaxPan);
    rotation.panY = std::clamp(rotation.panY + dy, -kMaxPan, kMaxPan);
}

void zoomAbout(RotationState& rotation, const Viewport& viewport, float factor, int x, int y) {
    const float before = rotation.zoom;
    rotation.zoom = steppedZoom(before, factor);
    // The point under the cursor lies (x - centre) / zoom from the object's centre; after the
    // step it must lie that far times the new zoom from the new centre.
    const double ratio = double{rotation.zoom} / before;
    const auto shifted = [&](int cursor, int middle, std::int32_t pan) {
        const double offset = cursor - (middle + pan);
        return static_cast<std::int32_t>(std::lround(cursor - middle - offset * ratio));
    };
    const std::int32_t panX = shifted(x, viewport.VW / 2, rotation.panX);
    const std::int32_t panY = shifted(y, viewport.VH / 2, rotation.panY);
    panView(rotation, panX - rotation.panX, panY - rotation.panY);
}

void fitView(RotationState& rotation, const Mesh& mesh, const Viewport& viewport, WorkerPool* pool) {
    rotation.panX = rotation.panY = 0;
    rotation.angleX = rotation.angleY = rotation.angleZ = 0;
    rotation.orbited = false;
    const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::copy(&identity[0][0], &identity[0][0] + 9, &rotation.orbit[0][0]);
    rotation.zoom = fittingZoom(mesh, viewport, pool);
}

double startElevation(const Mesh& mesh) {
    return mesh.placement.source == kObjectKindImported ? kStartElevationDegrees : 0;
}

void startView(RotationState& rotation, const Mesh& mesh, const Viewport& viewport, WorkerPool* pool) {
    fitView(rotation, mesh, viewport, pool);
    if (mesh.placement.source != kObjectKindImported) {
        rotation.zoom = static_cast<float>(viewport.VH / 2);
        return;
    }
    // The turn orbitView makes for a downward motion: the top (negative y) comes nearer
    // (negative depth). The turn about the vertical axis by 0 multiplies by exact 1s and 0s.
    turnAboutScreenAxes(rotation.orbit, 0, startElevation(mesh) * std::numbers::pi / 180);
    rotation.orbited = true;
}

}  // namespace ostrevan
