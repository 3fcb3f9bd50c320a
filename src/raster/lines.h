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
// written as whole units clamped to 0..255 with 0 in bits 24-31. The walk runs from the end with
// the smaller y (vertical, steep) or x (the other cases) and stops before the far end's pixel;
// it is clipped to columns 0..width-1 and rows top..bottom-1 (0 <= top <= bottom <= height), the
// pixels inside getting exactly the colours and depths of the whole walk, so that bands of rows
// may be drawn apart. Each pixel is written only where its depth is below the stored one.
void drawGouraudLine(const GouraudVertex& p, const GouraudVertex& q, int top, int bottom, FrameTarget& target);

// The same walk carrying u and v in 24.8; a drawn pixel copies the 32-bit texel at index
// ((v >> 8) * 512 + (u >> 8)) mod 262144 of the 512 x 512 map.
void drawTexturedLine(const TexturedLineEnd& p, const TexturedLineEnd& q, const std::uint32_t* map, int top,
                      int bottom, FrameTarget& target);

// Plots each of the three points that lies in 0..width-1 x 0..height-1 as a white (0xFFFFFFFF)
// pixel, no depth test; points outside are skipped.
void plotNodes(const ScreenPoint points[3], FrameTarget& target);

}  // namespace ostrevan
