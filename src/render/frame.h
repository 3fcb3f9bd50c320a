#pragma once
// One frame in two steps around the user's drag: transformFrame fades, clears (unless the bands
// do), rotates and projects on the worker pool and, for model 0, draws the floor and the shadows;
// rasterizeFrame centres the projection and rasterizes, in bands on the worker pool (models 0 to
// 9, 11, 12 and 15, each band clearing its own pixels first) or on the calling thread (models 10,
// 13 and 14). The caller moves the dragged vertices between the
// two and draws the overlays after them.
#include <cstdint>

#include "platform/threads.h"
#include "raster/draw_target.h"
#include "raster/frame_target.h"
#include "render/bands.h"
#include "render/numeric.h"
#include "render/rotation.h"
#include "render/setup.h"
#include "render/shadow.h"
#include "render/viewport.h"
#include "scene/mesh.h"
#include "shading/resources.h"

namespace ostrevan {

// Depth clear values: float for models 10 and 15 and the file's own look, 24.8 integers for every other model.
inline constexpr std::uint32_t kIntegerDepthClear = 0x13880000u;  // 327680000
inline constexpr std::uint32_t kFloatDepthClear = 0x45bb80cdu;    // 6000.10009765625f

// The panel states one frame reads, taken once per frame by the application.
struct FrameSettings {
    int shadingModel = kPhong;
    bool motionBlur = false;
    // The file's own look (fileLook true, drawn with look; nullptr: plain white) in place of the
    // shading model.
    bool fileLook = false;
    const MeshLook* look = nullptr;
};

// What the frame draws: kFileLook for the file's own look, else the shading model.
inline int drawnModel(const FrameSettings& settings) {
    return settings.fileLook ? kFileLook : settings.shadingModel;
}

// Points projected along with the mesh and centred at once (the current patch model's control
// points); count 0 for none.
struct ExtraPoints {
    const Vec3* points = nullptr;
    Vec3* projected = nullptr;
    int count = 0;
};

// Everything one frame reads and writes. The main thread owns all of it; during the frame the
// workers write only their own slices of the arrays and their own bands.
struct FrameContext {
    const Viewport* viewport;
    FrameTarget target;
    Mesh* mesh;
    RotationState* rotation;
    const ShadingResources* shading;
    DrawTarget* drawTarget;     // model 13 draws through it, on the calling thread
    ExtraPoints controlPoints;
    const ShadowState* shadow;  // the spot light and the shadow plane
    std::uint8_t* shadowMask;   // VW x VH bytes
    WorkerPool* pool;
    BandWork* bands;            // kept from frame to frame by the caller
    ShadowWork* shadowWork;     // model 0's, kept from frame to frame by the caller
};

// The depth clear word for a shading model or kFileLook.
std::uint32_t depthClearValue(int shadingModel);

// True for a pixel where the frame shows no object: still black (bits 24..31 aside) and at the
// model's depth clear word.
inline bool backgroundPixel(std::uint32_t colour, std::uint32_t depth, std::uint32_t depthClear) {
    return (colour & 0x00ffffffu) == 0 && depth == depthClear;
}

// Starts the image (black, or faded with "mot. blur") and clears the depth buffer (for the
// banded models other than 0 rasterizeFrame clears instead, band by band; the fade is always
// done here), builds the rotation and zoomed matrices, projects the vertices and the control
// points into screenVertices (not yet centred; divided by depth while rotation.perspective is
// not 0) and rotates the normals; for model 0 then draws the floor and the shadows. False when
// the shadow pass was refused memory (see drawShadowPass).
bool transformFrame(const FrameSettings& settings, FrameContext& context);

// Adds the viewport centre to every screen vertex, clears what transformFrame left to clear and
// draws the mesh in the current model. Returns when every participant of the pool has finished:
// true, or false when the memory the bands needed was refused (the picture is then unfinished
// and the bands' records are freed).
bool rasterizeFrame(const FrameSettings& settings, FrameContext& context);

}  // namespace ostrevan
