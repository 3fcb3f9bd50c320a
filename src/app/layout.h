#pragma once
// The layout of the client area (name strip, viewport, panels) and the per-pixel buffers it
// needs, made at start-up and made anew when the window changes size.
#include <optional>

#include "app/app.h"

namespace ostrevan {

// The layout for a client area: SW = width and SH = height - 30, each rounded down to even,
// viewport SW - 400 by SH - 100. Empty when less than an 8 x 8 viewport would remain.
std::optional<Viewport> viewportForClient(int clientWidth, int clientHeight);

// Allocates the four per-pixel buffers for the viewport (zero-filled pages). False, with
// nothing allocated, when the system refuses memory.
bool allocateBuffers(PixelBuffers& buffers, const Viewport& viewport);

// Releases the four buffers; the record becomes empty.
void releaseBuffers(PixelBuffers& buffers);

// The window's client area is now width x height: the composition starts anew, and the
// viewport, its buffers, the centre and the panels follow the layout of that size (a client
// area below the smallest layout keeps the smallest one). The object keeps its size relative
// to the viewport height, the texture area its place relative to the viewport; an editing drag
// ends. When the memory for the new buffers or the composed area is refused, whatever was
// taken is freed, the old layout and composition stay and a notice says so.
void resizeClientArea(App& app, int width, int height);

}  // namespace ostrevan
