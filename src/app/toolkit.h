#pragma once
// The hit test of the panel buttons.
#include <cstdint>

namespace ostrevan {

// True when x0 <= px <= x1 and y0 <= py <= y1, all compared as signed 16-bit values.
bool pointInRect(std::int16_t px, std::int16_t py, std::int16_t x0, std::int16_t y0,
                 std::int16_t x1, std::int16_t y1);

}  // namespace ostrevan
