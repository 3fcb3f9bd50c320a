#pragma once
// The per-vertex records and the drawing rectangle that the triangle setup hands to every
// rasterizer.
#include <cstdint>

namespace ostrevan {

// A projected vertex rounded to whole viewport pixels; -32768 marks a coordinate that did not fit.
struct ScreenPoint {
    std::int16_t x, y;
};

// The input of the Gouraud rasterizers: colour channels 0..255 and the rounded depth.
struct ShadeVertex {
    std::int16_t blue, green, red;
    std::int16_t depth16;
};

// The part of the viewport one drawTriangles call may draw: rows top <= y < bottom and columns
// left <= x < right (only the Phong rasterizer reads the columns; the others cover whole rows).
struct Band {
    std::int16_t top, bottom, left, right;
};

}  // namespace ostrevan
