#pragma once
// The layout of the client area (name strip, viewport, panels) and the per-pixel buffers it
// needs, made at start-up and made anew when the window changes size.
#include <optional>

#include "app/app.h"

namespace ostrevan {

// The layout for a client area: SW = width and SH = height - 30, each rounded down to even,
// viewport SW - 400 by SH - 100. With the panels hidden the screen reaches past the client area
// by the panel column and the bottom strip, so that the viewport takes the whole width and the
// height below the name strip and the panels' places lie outside. Empty when less than an 8 x 8
// viewport would remain, or when the screen would be larger than makeViewport takes.
std::optional<Viewport> viewportForClient(int clientWidth, int clientHeight, bool panelsHidden);

// Allocates the four per-pixel buffers for the viewport (zero-filled pages). False, with
// nothing allocated, when the system refuses memory.
bool allocateBuffers(PixelBuffers& buffers, const Viewport& viewport);

// Releases the four buffers; the record becomes empty.
void releaseBuffers(PixelBuffers& buffers);

// The window's client area is now width x height: the composition starts anew, and the
// viewport, its buffers, the centre and the panels follow the layout of that size (a client
// area below the smallest layout keeps the smallest one). The object keeps its size relative
// to the viewport height (its pan too), the texture area its place relative to the viewport; an editing drag
// ends. When the new buffers cannot be had the old layout stays and a notice says so.
void resizeClientArea(App& app, int width, int height);

}  // namespace ostrevan
