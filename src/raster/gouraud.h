#pragma once
// The Gouraud triangle: blue, green and red interpolated from the corners, integer 24.8 depth.
#include <cstdint>

#include "raster/frame_target.h"
#include "raster/raster_inputs.h"

namespace ostrevan {

struct GouraudVertex {
    ScreenPoint point;
    ShadeVertex shade;  // colours 0..255, depth16
};

// One end of a Gouraud span: x in whole pixels, depth in 24.8, colours as integers 0..255.
struct GouraudSpanEnd {
    int x;
    std::int32_t depth;
    int blue, green, red;
};

// Fills the triangle (corners in any order) into rows top <= y < bottom of the frame and the
// integer depth buffer; 0 <= top <= bottom <= target.height. A pixel is written only where its
// depth is below the stored one; bits 24-31 of written pixels are 0.
void fillGouraudTriangle(const GouraudVertex vertices[3], int top, int bottom, FrameTarget& target);

// Draws pixels min(a.x, b.x) .. max(a.x, b.x) - 1 of row y, clipped to columns 0 .. width - 1;
// nothing when y lies outside top <= y < bottom.
void gouraudSpan(int y, const GouraudSpanEnd& a, const GouraudSpanEnd& b, int top, int bottom,
                 FrameTarget& target);

}  // namespace ostrevan
