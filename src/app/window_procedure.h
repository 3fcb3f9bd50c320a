#pragma once
// Routes one message to the control panel, the viewport tools and the free rotation, then runs
// the command that a button activation left pending.
#include "app/app.h"

namespace ostrevan {

// Handles one message in the order of its steps, then runCommand.
void windowProcedure(App& app, const Message& message);

// Carries out panel.pendingCommand (if any) and clears it. The button's state has already been
// stepped.
void runCommand(App& app);

// After the object was replaced ("cur object", "bezier sr.", an opened file) while the left
// button is held (a key during a drag): the dragged mesh element belonged to the object before,
// so the drag ends, and the press's undo step starts again from the object as it is now.
void endPressOnChangedObject(App& app);

// Builds the bump map for the current "bumps" state (and, for "tex", the current texture).
void rebuildBumpMap(App& app);

// Paints the name strip black (client x 0 .. VW - 1, y 0 .. 29), as "dr. model" does; a new
// client area gets it again.
void paintNameStripBlack(App& app);

// Copies the control panel bitmap to the window at (SW - 400, 0).
void copyControlPanel(App& app);

}  // namespace ostrevan
