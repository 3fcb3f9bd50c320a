#pragma once
// The textured triangle: texels of a 512 x 512 map copied unchanged, with the map coordinates
// interpolated affinely in screen space, and the integer 24.8 depth test.
#include <cstdint>

#include "raster/frame_target.h"
#include "raster/raster_inputs.h"
#include "scene/vec3.h"

namespace ostrevan {

struct TexturedVertex {
    ScreenPoint point;
    TexCoord uv;  // map column and row, 0..511 or the triangle is not drawn
    std::int16_t depth16;
};

// One end of a textured span: x in whole pixels; u, v and depth in 24.8.
struct TexturedSpanEnd {
    int x;
    std::int32_t u, v, depth;
};

// Fills the triangle (corners in any order) into rows top <= y < bottom of the target
// (0 <= top <= bottom <= target.height) from the 262144 texels of map. Nothing is drawn when a
// corner's u or v lies outside 0..511. Each pixel whose depth is below the stored one gets the
// whole 32-bit texel at ((v >> 8) * 512 + (u >> 8)) modulo 262144 and stores its depth.
void fillTexturedTriangle(const TexturedVertex vertices[3], const std::uint32_t* map, int top, int bottom,
                          FrameTarget& target);

// Pixels min(a.x, b.x) .. max(a.x, b.x) - 1 of row y, clipped to columns 0 .. width - 1; nothing
// when y lies outside top <= y < bottom.
void texturedSpan(int y, const TexturedSpanEnd& a, const TexturedSpanEnd& b, const std::uint32_t* map, int top,
                  int bottom, FrameTarget& target);

}  // namespace ostrevan
