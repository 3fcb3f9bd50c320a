#pragma once
// What the main thread draws over a rendered frame, before the editing markers: the Bezier
// control net, the texture-area frame and the box around the current profile segment.
#include "app/app.h"

namespace ostrevan {

// Draws the overlays the panel states ask for into the frame buffer: the control net while
// "bezier sr." is not "main" and "b. derives" is "on", the texture area while "set t.area" is
// "on", and the segment box while a swept object is current.
void drawOverlays(App& app);

}  // namespace ostrevan
