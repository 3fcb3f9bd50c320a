#pragma once
// The control panel: 25 buttons whose states are every setting of the system, the 400 x 250
// bitmap they are drawn into, and the command a key or click has just activated.
#include <cstdint>

#include "raster/draw_target.h"

namespace ostrevan {

inline constexpr int kButtonCount = 25;
inline constexpr int kControlPanelWidth = 400;
inline constexpr int kControlPanelHeight = 250;
// The pressed field of the record after the last button.
inline constexpr std::uint16_t kButtonTableEnd = 0xffff;

// Command ids: each button's position in the table, 1 to 25.
enum class ButtonId : std::uint16_t {
    Rotary = 1,            // "rotary": y, x, z, cust
    MotionBlur,            // "mot. blur": on, off
    ZoomIn,                // "zoom in"
    ZoomOut,               // "zoom out"
    TextureMapping,        // "tex. mapp.": p.xy, p.xz, p.yz, sph.
    RandomLight,           // "ran. light"
    DrawModel,             // "dr. model": the shading model 0..15
    Bumps,                 // "bumps": rand, tex
    Texture,               // "texture": str., xor, none
    SaveObject,            // "save obj."
    RunStop,               // "run / stop": stop, run
    CurrentSegment,        // "cur.segm."
    DoDisplacement,        // "do displ."
    DoTriangulation,       // "do triang."
    CurrentObject,         // "cur object": file, hrt, tetr, r.s., pipe, r.sp
    RandomShadow,          // "rand. shd.": 0..254
    EditMesh,              // "edit mesh.": off, vert, face, edge
    SetTextureArea,        // "set t.area": on, off
    SetTextureColour,      // "set t. col": whit, blck
    DisplacementFactor,    // "dsp factor": 1, 2, 3, 4
    BezierSurface,         // "bezier sr.": main, pot, cup, spoo
    ApproximationTolerance,  // "set ap tol": 1, 2, 3
    BezierDerivatives,     // "b. derives": on, off
    DisplacementScope,     // "t&d wh|pos": whol, posi
    Speed,                 // "speed": idle, full
};

// The states of the buttons the application reads itself. The states a tool interprets are
// named beside it: EditMode (editing.h), BezierState (patch_model.h), DisplacementScope
// (subdivision.h), CurrentObjectState (sweeps.h), the mapping states (preparation.h), the
// factor and colour states (displacement.h), the tolerance states (patch_model.h), BumpSource
// (bump_map.h) and the sixteen shading models (setup.h).
enum RotaryState : int { kRotateY = 0, kRotateX = 1, kRotateZ = 2, kRotateCustom = 3 };
enum OnOffState : int { kOn = 0, kOff = 1 };  // "mot. blur", "set t.area", "b. derives"
enum TextureState : int { kTextureStripes = 0, kTextureXor = 1, kTextureNone = 2 };
enum RunStopState : int { kStopped = 0, kRunning = 1 };
enum SpeedState : int { kSpeedIdle = 0, kSpeedFull = 1 };

// One state label: 4 characters padded with spaces, then a NUL.
using StateLabel = char[5];

struct PanelButton {
    std::uint16_t pressed;            // 1 from a mouse press on it until a release over it
    std::int16_t x0, y0, x1, y1;      // inclusive rectangle in panel coordinates
    char label[11];                   // 10 characters padded with spaces, then a NUL
    std::uint8_t stateCount;
    std::uint8_t state;               // 0 .. stateCount - 1
    const StateLabel* stateLabels;    // stateCount consecutive labels, or nullptr (not drawn)
    std::uint16_t id;                 // command id, the position in the table
    std::uint16_t key1, key2;         // virtual-key codes acting on the button; 0 for none
};

struct ControlPanel {
    PanelButton buttons[kButtonCount + 1];  // the last record only ends the table
    std::uint16_t pendingCommand;           // id of the button just activated, 0 for none
    std::uint32_t bitmap[kControlPanelWidth * kControlPanelHeight];  // top row first
};

// Puts the button table in its start-up states, clears pendingCommand and the bitmap.
void initControlPanel(ControlPanel& panel);

// The button with the given id.
PanelButton& panelButton(ControlPanel& panel, ButtonId id);
const PanelButton& panelButton(const ControlPanel& panel, ButtonId id);

// The current state of a button: the setting it holds.
std::uint8_t buttonState(const ControlPanel& panel, ButtonId id);

// The current state's label (4 characters and a NUL), or nullptr for a button without labels.
const char* stateLabel(const PanelButton& button);

// Redraws the whole bitmap: black, then for each button its green outline, its label at
// (x0 + 3, y0) and its current state label at (x0 + 93, y0). Leaves `target` set to the
// bitmap, pitch 400, green. Copying the bitmap to the window is the caller's.
void drawControlPanel(ControlPanel& panel, DrawTarget& target);

// A key press: the first button in table order with key1 or key2 equal to `key` steps to its
// next state (wrapping to 0), its id becomes pendingCommand and the bitmap is redrawn. Returns
// true when a button took the key (the bitmap is new); false, and nothing changes, otherwise.
bool keyToButton(ControlPanel& panel, DrawTarget& target, std::uint16_t key);

// A left press at panel position (px, py): the first button containing the point gets its
// pressed flag and a green outline inset by 2 pixels in the bitmap. Returns true when that
// happened, and the bitmap must be copied to the window at once; false when no button holds
// the point.
bool pressPanelButton(ControlPanel& panel, DrawTarget& target, std::int16_t px, std::int16_t py);

// A left release at panel position (px, py): when the first button containing the point has its
// pressed flag, the flag is cleared, the button steps to its next state and its id becomes
// pendingCommand. No other flag changes and nothing is drawn: the caller redraws the panel
// after every release.
void releasePanelButton(ControlPanel& panel, std::int16_t px, std::int16_t py);

}  // namespace ostrevan
