#include "app/toolkit.h"

#include "raster/plain_line.h"

namespace ostrevan {

void drawRectangle(DrawTarget& target, std::uint16_t x0, std::uint16_t y0, std::uint16_t x1,
                   std::uint16_t y1) {
    // The horizontal lines stop one pixel short of their far end; the two vertical ones cover
    // every row, so together they close the outline.
    drawPlainLine(target, x1, y1, x0, y1);
    drawPlainLine(target, x1, y1, x1, y0);
    drawPlainLine(target, x1, y0, x0, y0);
    drawPlainLine(target, x0, y1, x0, y0);
}

bool pointInRect(std::int16_t px, std::int16_t py, std::int16_t x0, std::int16_t y0,
                 std::int16_t x1, std::int16_t y1) {
    return x0 <= px && px <= x1 && y0 <= py && py <= y1;
}

}  // namespace ostrevan
