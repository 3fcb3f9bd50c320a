#pragma once
// Start-up, the main loop and shutdown of the one window.
#include <vector>

#include "app/app.h"

namespace ostrevan {

// Runs the program to its end and returns the process exit status: 0 after a normal quit or a
// cancelled object dialog, 1 when start-up failed or the object file could not be read.
int runApplication(App& app);

// One iteration of the main loop. False once the quit message has been fetched.
bool mainLoopIteration(App& app);

// The panel states the next frame reads.
FrameSettings frameSettings(const App& app);

// The client x of the control panel and the profile panel: SW - 400.
int panelLeft(const Viewport& viewport);

}  // namespace ostrevan
