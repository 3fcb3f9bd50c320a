#pragma once
// The per-pixel buffers every rasterizer writes: VW x VH, top-down, pitch VW.
#include <cstdint>

#include "raster/span_lanes.h"

namespace ostrevan {

struct FrameTarget {
    std::uint32_t* frame;  // pixels: blue bits 0-7, green 8-15, red 16-23
    // The depth buffer is one block read as 24.8 integers or as floats, by shading model.
    std::int32_t* depth;
    float* depthFloat;     // the same memory as depth
    int width;             // VW
    int height;            // VH
    // The pixel loops the span routines use; every choice gives the same pixels.
    SpanLanes lanes = bestSpanLanes();
};

}  // namespace ostrevan
