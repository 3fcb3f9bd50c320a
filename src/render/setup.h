#pragma once
// Per-triangle setup: converts the projected mesh to rasterizer inputs for the current shading
// model and calls one rasterizer per triangle.
#include "raster/draw_target.h"
#include "render/frame_target.h"
#include "scene/mesh.h"
#include "shading/resources.h"

namespace ostrevan {

inline constexpr int kShadingModelCount = 16;

// What drawTriangles reads; nothing in it changes during a frame.
struct TriangleSource {
    const Mesh* mesh;
    const ShadingResources* shading;
    Vec3 spotLightPosition;  // viewport pixels
    int shadingModel;        // 0..15
};

// Draws every triangle of the mesh into the band `band` of the target (0..1 for models 0-8,
// 0..3 for model 15, ignored for 9-14). Writes only pixels inside the band. Model 13 draws
// through drawTarget, which must be used by one thread only.
void drawTriangles(const TriangleSource& source, int band, FrameTarget& target,
                   DrawTarget& drawTarget);

}  // namespace ostrevan
