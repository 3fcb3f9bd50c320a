#pragma once
// The wire and point drawers of the line models: depth-tested Gouraud and textured lines, and
// the nodes of a triangle. All run on the main thread over the whole viewport.
#include <cstdint>

#include "raster/frame_target.h"
#include "raster/gouraud.h"
#include "raster/raster_inputs.h"
#include "scene/vec3.h"

namespace ostrevan {

// One end of a textured line: the map coordinate uv is (column, row) in texels.
struct TexturedLineEnd {
    ScreenPoint point;
    TexCoord uv;
    std::int16_t depth16;
};

// The line between p and q (order does not matter), blue, green and red interpolated in 24.8 and
// written as whole units clamped to 0..255 with 0 in bits 24-31. Nothing is drawn unless both
// ends lie in 0..width-1 x 0..height-1 (lines are never clipped). The walk visits the pixels from
// the end with the smaller y (vertical, steep) or x (the other cases) and stops before the far
// end's pixel; each visited pixel is written only where its depth is below the stored one.
void drawGouraudLine(const GouraudVertex& p, const GouraudVertex& q, FrameTarget& target);

// The same walk carrying u and v in 24.8; a drawn pixel copies the 32-bit texel at index
// ((v >> 8) * 512 + (u >> 8)) mod 262144 of the 512 x 512 map.
void drawTexturedLine(const TexturedLineEnd& p, const TexturedLineEnd& q, const std::uint32_t* map,
                      FrameTarget& target);

// Plots the three points in order as white (0xFFFFFFFF) pixels, no depth test; the first point
// with x <= 0, y <= 0, x >= width or y >= height ends the triangle, so it and the later points
// stay unplotted.
void plotNodes(const ScreenPoint points[3], FrameTarget& target);

}  // namespace ostrevan
