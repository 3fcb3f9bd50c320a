#pragma once
// One frame: clear or fade, rotate and project on two workers, centre, rasterize on band workers
// (or on the main thread for the line and point models), then the overlays.
#include <cstdint>

#include "modelling/editing.h"
#include "modelling/patch_model.h"
#include "modelling/pick_buffer.h"
#include "modelling/texture_area.h"
#include "raster/draw_target.h"
#include "render/frame_target.h"
#include "render/numeric.h"
#include "render/rotation.h"
#include "render/shadow.h"
#include "render/viewport.h"
#include "scene/mesh.h"
#include "shading/resources.h"

namespace ostrevan {

// Depth clear values: float for models 10 and 15, 24.8 integers for every other model.
inline constexpr std::uint32_t kIntegerDepthClear = 0x13880000u;  // 327680000
inline constexpr std::uint32_t kFloatDepthClear = 0x45bb80cdu;    // 6000.10009765625f

// The panel states one frame reads, taken once per frame by the application.
struct FrameSettings {
    int shadingModel = 15;
    bool motionBlur = false;
    bool patchModelShown = false;  // "bezier sr." is not "main"
    bool controlNetShown = false;  // and "b. derives" is "on"
    bool textureAreaShown = false; // "set t.area" is "on"
    // The vertices of the current profile segment, outlined while a swept object is current.
    bool segmentBoxShown = false;
    std::uint32_t segmentFirst = 0, segmentCount = 0;
};

// Everything one frame reads and writes. The main thread owns all of it; during the frame the
// workers write only their own arrays and bands.
struct FrameContext {
    const Viewport* viewport;
    FrameTarget target;
    Mesh* mesh;
    RotationState* rotation;
    const ShadingResources* shading;
    DrawTarget* drawTarget;
    PatchSets* patches;  // the position worker projects the current model's control points
    const EditDrag* editDrag;
    const TextureArea* textureArea;
    PickBuffer pick;
    const ShadowState* shadow;  // the spot light and the shadow plane
    std::uint8_t* shadowMask;   // VW x VH bytes
};

// The depth clear word for a shading model.
std::uint32_t depthClearValue(int shadingModel);

// Renders one frame into context.target. Returns when every worker it started has ended.
void renderFrame(const FrameSettings& settings, FrameContext& context);

}  // namespace ostrevan
