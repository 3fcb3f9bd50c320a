#pragma once
// The overlay of the current Bezier model's control net and control points.
#include <cstdint>

#include "modelling/patch_model.h"
#include "raster/draw_target.h"
#include "render/viewport.h"

namespace ostrevan {

// Points `target` at frameBuffer (pitch VW, green) and draws, per patch of the current model,
// its 12 row and 12 column segments between the projected control points rounded to the
// nearest integers (ties to even); a segment is drawn only when both ends have 0 < x <= VW - 1
// and 0 < y <= VH - 1. Then for every patch-table entry a yellow 6 x 6 marker covering
// (x - 3, y - 3) .. (x + 2, y + 2) where 4 < x < VW - 4 and 4 < y < VH - 4. Reads
// sets.projectedControlPoints as left by the frame's position worker; draws nothing before
// the first build.
void drawControlNet(DrawTarget& target, std::uint32_t* frameBuffer, const Viewport& viewport,
                    const PatchSets& sets);

}  // namespace ostrevan
