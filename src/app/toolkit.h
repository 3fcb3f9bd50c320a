#pragma once
// Outlines and hit tests shared by the panels and the viewport overlays.
#include <cstdint>

#include "raster/draw_target.h"

namespace ostrevan {

// The outline of the inclusive rectangle (x0, y0)-(x1, y1) in the target's colour, as four
// plain lines in this order: (x1, y1)-(x0, y1), (x1, y1)-(x1, y0), (x1, y0)-(x0, y0),
// (x0, y1)-(x0, y0). No clipping: the caller keeps the rectangle inside the target.
void drawRectangle(DrawTarget& target, std::uint16_t x0, std::uint16_t y0, std::uint16_t x1,
                   std::uint16_t y1);

// True when x0 <= px <= x1 and y0 <= py <= y1, all compared as signed 16-bit values.
bool pointInRect(std::int16_t px, std::int16_t py, std::int16_t x0, std::int16_t y0,
                 std::int16_t x1, std::int16_t y1);

}  // namespace ostrevan
