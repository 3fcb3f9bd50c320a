#pragma once
// The file's own look: per pixel, the material's base colour times the interpolated vertex
// colour times the base-colour image (repeat, bilinear), lit by a white light from the viewer
// and a soft ambient, with the float depth buffer. Every attribute is taken from the plane
// through the three corners, so a pixel's values depend on its row and column alone.
#include <cstdint>

#include "raster/frame_target.h"
#include "raster/raster_inputs.h"
#include "scene/mesh_look.h"

namespace ostrevan {

struct LookVertex {
    ScreenPoint point;
    float depth;
    float normalX, normalY, normalZ;  // the rotated normal, any length
    std::uint32_t colour;             // 0x00RRGGBB
    float u, v;                       // the image runs over 0..1 each way (v upwards)
};

// What a triangle takes from its material: the base colour (0..1 a channel) and its image,
// nullptr for none (white).
struct LookSurface {
    float red, green, blue;
    const LookImage* image;
};

// Fills the triangle (corners in any order) into rows top <= y < bottom of the target
// (0 <= top <= bottom <= target.height). A pixel is written only where its depth is below the
// stored float depth; bits 24-31 of written pixels are 0. A triangle of no area draws nothing.
void fillLookTriangle(const LookVertex vertices[3], const LookSurface& surface, int top, int bottom,
                      FrameTarget& target);

}  // namespace ostrevan
