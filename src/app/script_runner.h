#pragma once
// Feeds a parsed script into the main loop.
#include "app/app.h"

namespace ostrevan {

// Queues the answers of the `dialog` lines at the top of the script as dialog answers and steps
// past them, so that they answer the start-up object dialog (and, when there are more, the
// dialogs after it, as they would have before the first frame).
void takeLeadingDialogAnswers(App& app);

// Called once per loop iteration before the loop looks for a message. Once the messages of the
// previous line have all been handled and its frames have run, carries out script lines up to
// and including the next one that posts messages or waits for frames. Every line but `frames`
// and `status` first waits for the work beside the loop (an open, a texture load) to end; `wait`
// does only that. At the end of the script the window is closed as its close button does.
void stepScript(App& app);

}  // namespace ostrevan
