#include "app/overlays.h"

#include <algorithm>
#include <cmath>

#include "modelling/patch_net.h"
#include "modelling/sweeps.h"
#include "raster/plain_line.h"

namespace ostrevan {

namespace {

// The green outline around the given screen vertices, kept 1 pixel inside the viewport's edge.
void drawSegmentBox(App& app, std::uint32_t first, std::uint32_t count) {
    const Viewport& viewport = app.viewport;
    const Vec3* points = app.mesh.screenVertices + first;
    float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (std::uint32_t i = 1; i < count; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    // Each end is kept inside 1 .. VW - 3 and 1 .. VH - 3, both of them: a segment lying wholly
    // off one side would otherwise put the other end outside the frame.
    const float right = static_cast<float>(viewport.VW - 3), bottom = static_cast<float>(viewport.VH - 3);
    maxX = std::clamp(maxX, 1.0f, right);
    maxY = std::clamp(maxY, 1.0f, bottom);
    minX = std::clamp(minX, 1.0f, right);
    minY = std::clamp(minY, 1.0f, bottom);
    DrawTarget& target = app.drawTarget;
    target.buffer = app.buffers.frame;
    target.pitch = viewport.VW;
    target.colour = kGreen;
    auto nearest = [](float v) { return static_cast<std::uint16_t>(std::lrint(v)); };
    drawRectangle(target, nearest(minX), nearest(minY), nearest(maxX), nearest(maxY));
}

}  // namespace

void drawOverlays(App& app) {
    const bool patchModelShown = buttonState(app.panel, ButtonId::BezierSurface) != kBezierMain;
    if (patchModelShown && buttonState(app.panel, ButtonId::BezierDerivatives) == kOn)
        drawControlNet(app.drawTarget, app.buffers.frame, app.viewport, app.patches);
    if (buttonState(app.panel, ButtonId::SetTextureArea) == kOn)
        drawTextureArea(app.textureArea, app.drawTarget, app.buffers.frame, app.pick);
    const SweptObject swept = sweptObjectOf(buttonState(app.panel, ButtonId::CurrentObject));
    if (swept != SweptObject::none) {
        const VertexRange range = segmentVertexRange(swept, app.profile.currentSegment,
                                                     app.sweep.segmentVertexCount, app.mesh.vertexCount);
        if (range.count > 0) drawSegmentBox(app, range.first, range.count);
    }
}

}  // namespace ostrevan
