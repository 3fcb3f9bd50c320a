#pragma once
// Flat triangles: one colour per triangle, with the integer 24.8 depth buffer or the float one.
// Every pixel written has bits 24-31 set to 0xFF.
#include <cstdint>

#include "raster/frame_target.h"
#include "raster/raster_inputs.h"

namespace ostrevan {

struct FlatVertex {
    ScreenPoint point;
    std::int16_t depth16;
};

struct FloatDepthVertex {
    ScreenPoint point;
    float depth;
};

// One end of a flat span: x in whole pixels and the depth in 24.8.
struct FlatSpanEnd {
    int x;
    std::int32_t depth;
};

// One end of a float-depth flat span.
struct FloatDepthSpanEnd {
    int x;
    float depth;
};

// Fills the triangle (corners in any order) with colour | 0xFF000000 into rows top <= y < bottom
// (0 <= top <= bottom <= target.height), testing and writing the integer depth buffer.
void fillFlatTriangle(const FlatVertex vertices[3], std::uint32_t colour, int top, int bottom,
                      FrameTarget& target);

// Pixels min(a.x, b.x) .. max(a.x, b.x) - 1 of row y clipped to columns 0 .. width - 1, four at
// a time and then the last count mod 4 singly; same result as a pixel-by-pixel loop.
void flatSpan(int y, const FlatSpanEnd& a, const FlatSpanEnd& b, std::uint32_t colour, int top,
              int bottom, FrameTarget& target);

// Fills the triangle over the whole viewport with the float depth buffer. Skipped at once when all
// three x or all three y are negative.
void fillFlatTriangleFloatDepth(const FloatDepthVertex vertices[3], std::uint32_t colour,
                                FrameTarget& target);

// One row of the float-depth triangle, clipped to the viewport.
void flatSpanFloatDepth(int y, const FloatDepthSpanEnd& a, const FloatDepthSpanEnd& b,
                        std::uint32_t colour, FrameTarget& target);

}  // namespace ostrevan
