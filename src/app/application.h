#pragma once
// Start-up, the main loop and shutdown of the one window.
#include <vector>

#include "app/app.h"

namespace ostrevan {

// The window's caption; the title adds the object file's name before it.
inline constexpr const char* kCaption = "Ostrevan SSE3";

// Runs the program to its end and returns the process exit status: 0 after a normal quit or a
// cancelled object dialog, 1 when start-up failed or the object file could not be read.
int runApplication(App& app);

// The start-up steps up to the main loop: the screen, the buffers, the window, the object, the
// shading resources and the panel. Returns -1 to go on, or the exit status to end with.
int startUp(App& app);

// Releases the buffers, the mesh, the object's image and the window.
void shutDown(App& app);

// The records one frame works on, taken from the App.
FrameContext frameContext(App& app);

// The notice when the memory a frame needs is refused.
inline constexpr char kFrameMemoryNotice[] = "not enough memory to draw the frame";

// One frame: the projection centre (the viewport's middle plus the pan) and the perspective
// camera distance (while key 5's view shows) set, transformFrame, the dragged vertices moved,
// rasterizeFrame, then the overlays. False, with no overlays drawn, when transformFrame or
// rasterizeFrame was refused memory.
bool renderFrame(App& app, const FrameSettings& settings);

// One iteration of the main loop. False once the quit message has been fetched.
bool mainLoopIteration(App& app);

// The panel states the next frame reads.
FrameSettings frameSettings(const App& app);

// The "tex. mapp." state: the texture-coordinate mapping of the object's preparation.
int textureMapping(const App& app);

// The after-change refresh of the current object for the current mapping.
void refreshCurrentObject(App& app);

// The "cust" rotation and its drag base back to 0.
void clearCustomRotation(App& app);

// The client x of the control panel and the profile panel: SW - 400 x scale.
int panelLeft(const Viewport& viewport);

// The client y of the profile panel: SH - 500 x scale, but never above the bottom of the control
// panel (row 250 x scale), so that on screens under 750 x scale rows the two stay apart (the
// profile panel's lowest rows may then lie below the client area).
int profileTop(const Viewport& viewport);

}  // namespace ostrevan
