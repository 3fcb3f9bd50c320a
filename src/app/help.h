#pragma once
// The key overlay: every key and mouse action, drawn over the viewport while H has it open.
#include <cstdint>
#include <vector>

namespace ostrevan {

struct Viewport;

// Draws the overlay for a viewport, to be shown `scale` times as large: a black box with a green
// outline holding as many whole lines as fit the viewport at that scale (each cut to the box),
// white in the panel font. `pixels` becomes the unscaled box, width x height, top row first; both
// 0 when the viewport is too small for one line.
void drawHelp(const Viewport& viewport, int scale, std::vector<std::uint32_t>& pixels, int& width, int& height);

}  // namespace ostrevan
