#pragma once
// Feeds a parsed script into the main loop.
#include "app/app.h"

namespace ostrevan {

// Called once per loop iteration before the loop looks for a message. Once the messages of the
// previous line have all been handled and its frames have run, carries out script lines up to
// and including the next one that posts messages or waits for frames. At the end of the script
// the window is closed as its close button does.
void stepScript(App& app);

}  // namespace ostrevan
