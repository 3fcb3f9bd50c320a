#pragma once
// The Gouraud textured triangle: texels of the TextureMap multiplied channel by channel by a
// colour interpolated from the corners, with the integer 24.8 depth test.
#include <cstdint>

#include "raster/frame_target.h"
#include "raster/raster_inputs.h"
#include "scene/vec3.h"
#include "shading/maps.h"

namespace ostrevan {

struct GouraudTexturedVertex {
    ScreenPoint point;
    ShadeVertex shade;  // colours 0..255, depth16
    TexCoord uv;        // any value: the texel address wraps
};

// One end of a Gouraud textured span: x in whole pixels; depth, colours, u and v in 24.8.
struct GouraudTexturedSpanEnd {
    int x;
    std::int32_t depth, blue, green, red, u, v;
};

// Fills the triangle (corners in any order) into rows top <= y < bottom of the target
// (0 <= top <= bottom <= target.height). A pixel whose depth is below the stored one stores its
// depth and gets, per channel, (texel * (shade >> 8)) >> 8 (at most 254); bits 24-31 are 0.
void fillGouraudTexturedTriangle(const GouraudTexturedVertex vertices[3], const TextureMap& texture, int top,
                                 int bottom, FrameTarget& target);

// Pixels min(a.x, b.x) .. max(a.x, b.x) - 1 of row y, clipped to columns 0 .. width - 1; nothing
// when y lies outside top <= y < bottom. The texture is read only for pixels that pass the depth test.
void gouraudTexturedSpan(int y, const GouraudTexturedSpanEnd& a, const GouraudTexturedSpanEnd& b,
                         const TextureMap& texture, int top, int bottom, FrameTarget& target);

}  // namespace ostrevan
