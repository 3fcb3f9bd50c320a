#pragma once
// The layout of the client area (name strip, viewport, panels) and the per-pixel buffers it
// needs, made at start-up and made anew when the window changes size.
#include <optional>

#include "app/app.h"

namespace ostrevan {

// The layout for a client area at a scale of the panels: SW = width and SH = height - 30 x
// scale, each rounded down to even, viewport SW - 400 x scale by SH - 100 x scale. With the panels hidden the screen reaches past the client area
// by the panel column and the bottom strip, so that the viewport takes the whole width and the
// height below the name strip and the panels' places lie outside. Empty when less than an 8 x 8
// viewport would remain, or when the screen would be larger than makeViewport takes.
std::optional<Viewport> viewportForClient(int clientWidth, int clientHeight, bool panelsHidden, int scale);

// Copies a width x height bitmap to client (x, y) through copyBitmap, each pixel a `scale` x
// `scale` square (scale 1: the bitmap as it is).
void copyScaledBitmap(Window& window, int x, int y, int width, int height, const std::uint32_t* pixels,
                      int scale);

// Allocates the four per-pixel buffers for the viewport (zero-filled pages). False, with
// nothing allocated, when the system refuses memory.
bool allocateBuffers(PixelBuffers& buffers, const Viewport& viewport);

// Releases the four buffers; the record becomes empty.
void releaseBuffers(PixelBuffers& buffers);

// The window's client area is now width x height: the composition starts anew, and the
// viewport, its buffers, the centre and the panels follow the layout of that size (a client
// area below the smallest layout keeps the smallest one). The object keeps its size relative
// to the viewport height (its pan too), the texture area its place relative to the viewport; an
// editing drag ends. When the memory for the new buffers or the composed area is refused,
// whatever was taken is freed, the old layout and composition stay and a notice says so.
void resizeClientArea(App& app, int width, int height);

}  // namespace ostrevan
