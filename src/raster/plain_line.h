#pragma once
// The general line drawer of the renderer and of every panel: whole horizontal runs in the
// DrawTarget's colour, 16.16 fixed point. drawPlainLine does not clip: its callers keep both
// endpoints inside; drawClippedPlainLine clips to a given size.
#include <cstdint>

#include "raster/draw_target.h"

namespace ostrevan {

// The line from (x0, y0) to (x1, y1), as one horizontal run per row.
void drawPlainLine(DrawTarget& target, int x0, int y0, int x1, int y1);

// The same line with ends anywhere, clipped to the width x height target: exactly the pixels of
// the whole line that lie inside.
void drawClippedPlainLine(DrawTarget& target, int width, int height, int x0, int y0, int x1, int y1);

// The outline of the inclusive rectangle (x0, y0)-(x1, y1) in the target's colour, as four
// plain lines in this order: (x1, y1)-(x0, y1), (x1, y1)-(x1, y0), (x1, y0)-(x0, y0),
// (x0, y1)-(x0, y0). No clipping: the caller keeps the rectangle inside the target.
void drawRectangle(DrawTarget& target, std::uint16_t x0, std::uint16_t y0, std::uint16_t x1,
                   std::uint16_t y1);

// The pixels min(xa, xb) .. max(xa, xb) - 1 of row y, or the one pixel (xa, y) when xa = xb.
void drawHorizontalRun(DrawTarget& target, int xa, int xb, int y);

}  // namespace ostrevan
