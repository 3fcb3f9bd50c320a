/*
 * Compares a point with four inclusive edges; if x1 < x0, nothing is inside.
 */
#include "app/toolkit.h"

namespace ostrevan {

bool pointInRect(std::int16_t px, std::int16_t py, std::int16_t x0, std::int16_t y0,
                 std::int16_t x1, std::int16_t y1) {
    return x0 <= px && px <= x1 && y0 <= py && py <= y1;
}

}  // namespace ostrevan
