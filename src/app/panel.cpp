/*
 * Holds the system's settings as button states in one table and turns keys and clicks into changes
 * of that table. A constant table is copied into the panel at start-up. After that a key press, or
 * a mouse press followed by a release, steps one button and leaves its id in pendingCommand for
 * the caller. Lookups by id index the table directly, while keys and points are found by a scan
 * that ends at the record marked kButtonTableEnd, so initControlPanel has to run before the other
 * functions.
 */
#include "app/panel.h"

#include <algorithm>
#include <iterator>

#include "app/text.h"
#include "app/toolkit.h"
#include "modelling/displacement.h"
#include "modelling/editing.h"
#include "modelling/patch_model.h"
#include "modelling/subdivision.h"
#include "modelling/sweeps.h"
#include "raster/plain_line.h"
#include "platform/messages.h"
#include "render/setup.h"
#include "scene/preparation.h"
#include "shading/bump_map.h"

namespace ostrevan {
namespace {

// Function key Fn; the codes of F1..F12 are consecutive.
constexpr std::uint16_t functionKey(int n) { return static_cast<std::uint16_t>(vk::F1 + n - 1); }

// State labels; several buttons share one list.
constexpr StateLabel kRotaryLabels[] = {"y   ", "x   ", "z   ", "cust"};
// A label list is indexed by the button's state, so its order must follow the enum: here state 0
// is on and state 1 is off.
constexpr StateLabel kOnOffLabels[] = {"on  ", "off "};
constexpr StateLabel kMappingLabels[] = {"p.xy", "p.xz", "p.yz", "sph."};
constexpr StateLabel kBumpLabels[] = {"rand", "tex "};
constexpr StateLabel kTextureLabels[] = {"str.", "xor ", "none"};
constexpr StateLabel kRunStopLabels[] = {"stop", "run "};
constexpr StateLabel kObjectLabels[] = {"file", "hrt ", "tetr", "r.s.", "pipe", "r.sp"};
constexpr StateLabel kEditLabels[] = {"off ", "vert", "face", "edge"};
constexpr StateLabel kColourLabels[] = {"whit", "blck"};
// Shared by "dsp factor" with 4 states and "set ap tol" with 3, which never reaches the last
// label.
constexpr StateLabel kDigitLabels[] = {"1   ", "2   ", "3   ", "4   "};
constexpr StateLabel kBezierLabels[] = {"main", "pot ", "cup ", "spoo"};
constexpr StateLabel kScopeLabels[] = {"whol", "posi"};
constexpr StateLabel kSpeedLabels[] = {"idle", "full"};

// The start-up table. "dsp factor" and "t&d wh|pos" both list 'F'; the scan in table order
// gives it to "dsp factor", so "t&d wh|pos" changes by mouse only.
constexpr PanelButton kInitialButtons[kButtonCount + 1] = {
    {0, 2, 2, 85, 20, "rotary    ", 4, kRotateY, kRotaryLabels, 1, functionKey(12), 0},
    {0, 2, 22, 85, 40, "mot. blur ", 2, kOff, kOnOffLabels, 2, functionKey(1), 0},
    {0, 2, 42, 85, 60, "zoom in   ", 2, 0, nullptr, 3, functionKey(3), vk::Add},
    {0, 2, 62, 85, 80, "zoom out  ", 2, 0, nullptr, 4, functionKey(4), vk::Subtract},
    {0, 2, 82, 85, 100, "tex. mapp.", 4, kMappingPlaneXY, kMappingLabels, 5, functionKey(5), 0},
    {0, 2, 102, 85, 120, "ran. light", 2, 0, nullptr, 6, vk::Tab, 0},
    {0, 2, 122, 85, 140, "dr. model ", kShadingModelCount, kPhong, nullptr, 7, vk::Space, 0},
    {0, 2, 142, 85, 160, "bumps     ", 2, static_cast<std::uint8_t>(BumpSource::Random), kBumpLabels, 8, functionKey(6), 0},
    {0, 2, 162, 85, 180, "texture   ", 3, kTextureStripes, kTextureLabels, 9, functionKey(7), 0},
    {0, 2, 182, 85, 200, "save obj. ", 2, 0, nullptr, 10, functionKey(8), 0},
    {0, 2, 202, 85, 220, "run / stop", 2, kRunning, kRunStopLabels, 11, functionKey(11), 0},
    {0, 2, 222, 85, 240, "cur.segm. ", 2, 0, nullptr, 12, functionKey(9), 0},
    {0, 130, 2, 212, 20, "do displ. ", 2, 0, nullptr, 13, 'D', 0},
    {0, 130, 22, 212, 40, "do triang.", 2, 0, nullptr, 14, 'T', 0},
    {0, 130, 42, 212, 60, "cur object", 6, kObjectFile, kObjectLabels, 15, functionKey(2), 0},
    {0, 130, 62, 212, 80, "rand. shd.", 255, 0, nullptr, 16, 'U', 0},
    {0, 130, 82, 212, 100, "edit mesh.", 4, kEditOff, kEditLabels, 17, 'V', 0},
    {0, 130, 102, 212, 120, "set t.area", 2, kOff, kOnOffLabels, 18, 'W', 0},
    {0, 130, 122, 212, 140, "set t. col", 2, kSkipWhite, kColourLabels, 19, 'C', 0},
    {0, 130, 142, 212, 160, "dsp factor", 4, kFactor1, kDigitLabels, 20, 'F', 0},
    {0, 130, 162, 212, 180, "bezier sr.", 4, kBezierMain, kBezierLabels, 21, 'B', 0},
    {0, 130, 182, 212, 200, "set ap tol", 3, kTolerance2, kDigitLabels, 22, 'A', 0},
    {0, 130, 202, 212, 220, "b. derives", 2, kOff, kOnOffLabels, 23, 'E', 0},
    {0, 130, 222, 212, 240, "t&d wh|pos", 2, kScopeWhole, kScopeLabels, 24, 'F', 0},
    {0, 258, 2, 340, 20, "speed     ", 2, kSpeedIdle, kSpeedLabels, 25, 'G', 0},
    {kButtonTableEnd, 0, 0, 0, 0, "", 0, 0, nullptr, 0, 0, 0},
};

// Wraps after the last state: "texture" has 3 states, so 2 steps to 3, equals stateCount and
// becomes 0. The test is for equality, so state must already be below stateCount.
void stepState(PanelButton& button) {
    const unsigned next = button.state + 1u;
    button.state = next == button.stateCount ? 0 : static_cast<std::uint8_t>(next);
}

// The first button in table order whose rectangle holds the point, or nullptr.
PanelButton* buttonAt(ControlPanel& panel, std::int16_t px, std::int16_t py) {
    // The end mark shares the pressed field with the mouse flag, which takes only 0 and 1 on real
    // buttons.
    for (PanelButton* b = panel.buttons; b->pressed != kButtonTableEnd; ++b) {
        if (pointInRect(px, py, b->x0, b->y0, b->x1, b->y1)) return b;
    }
    return nullptr;
}

// Redirects the caller's draw target and does not restore it, so code that draws into the frame
// afterwards must set buffer, pitch and colour again.
void targetPanel(ControlPanel& panel, DrawTarget& target) {
    target.buffer = panel.bitmap;
    target.pitch = kControlPanelWidth;
    target.colour = kGreen;
}

}  // namespace

void initControlPanel(ControlPanel& panel) {
    // The end record is copied along with the 25 buttons; without it the scans would run past the
    // array.
    std::copy(std::begin(kInitialButtons), std::end(kInitialButtons), panel.buttons);
    panel.pendingCommand = 0;
    std::fill(std::begin(panel.bitmap), std::end(panel.bitmap), 0u);
}

// Ids start at 1 and the array at 0: Rotary (1) is buttons[0], Speed (25) is buttons[24]. The id
// must be a real ButtonId, and the table order must match the enum.
PanelButton& panelButton(ControlPanel& panel, ButtonId id) {
    return panel.buttons[static_cast<std::uint16_t>(id) - 1];
}

const PanelButton& panelButton(const ControlPanel& panel, ButtonId id) {
    return panel.buttons[static_cast<std::uint16_t>(id) - 1];
}

std::uint8_t buttonState(const ControlPanel& panel, ButtonId id) {
    return panelButton(panel, id).state;
}

const char* stateLabel(const PanelButton& button) {
    return button.stateLabels != nullptr ? button.stateLabels[button.state] : nullptr;
}

void drawControlPanel(ControlPanel& panel, DrawTarget& target) {
    // Clearing first removes the previous state labels and the inset outline left by a mouse
    // press.
    std::fill(std::begin(panel.bitmap), std::end(panel.bitmap), 0u);
    targetPanel(panel, target);
    for (const PanelButton* b = panel.buttons; b->pressed != kButtonTableEnd; ++b) {
        drawRectangle(target, static_cast<std::uint16_t>(b->x0), static_cast<std::uint16_t>(b->y0),
                      static_cast<std::uint16_t>(b->x1), static_cast<std::uint16_t>(b->y1));
        drawText(b->x0 + 3, b->y0, b->label, panel.bitmap, kControlPanelWidth);
        if (const char* text = stateLabel(*b)) {
            // Column x0 + 93 lies right of the outline: the first button ends at x 85 and its
            // state text starts at 95, so a click on that text does not hit the button.
            drawText(b->x0 + 93, b->y0, text, panel.bitmap, kControlPanelWidth);
        }
    }
}

bool keyToButton(ControlPanel& panel, DrawTarget& target, std::uint16_t key) {
    for (PanelButton* b = panel.buttons; b->pressed != kButtonTableEnd; ++b) {
        // A key of 0 means none: a zero key code must not match every key-less slot.
        if (key != 0 && (b->key1 == key || b->key2 == key)) {
            stepState(*b);
            // There is one slot, so a second activation before the caller reads it replaces the
            // first.
            panel.pendingCommand = b->id;
            drawControlPanel(panel, target);
            return true;
        }
    }
    return false;
}

// Gives feedback only: the state and pendingCommand stay as they are until releasePanelButton
// finds the flag set here.
bool pressPanelButton(ControlPanel& panel, DrawTarget& target, std::int16_t px, std::int16_t py) {
    PanelButton* b = buttonAt(panel, px, py);
    if (b == nullptr) return false;
    targetPanel(panel, target);
    drawRectangle(target, static_cast<std::uint16_t>(b->x0 + 2), static_cast<std::uint16_t>(b->y0 + 2),
                  static_cast<std::uint16_t>(b->x1 - 2), static_cast<std::uint16_t>(b->y1 - 2));
    b->pressed = 1;
    return true;
}

void releasePanelButton(ControlPanel& panel, std::int16_t px, std::int16_t py) {
    PanelButton* b = buttonAt(panel, px, py);
    // A release counts only on a button that was pressed before, so a drag from elsewhere onto an
    // unpressed button does nothing.
    if (b == nullptr || b->pressed != 1) return;
    b->pressed = 0;
    stepState(*b);
    panel.pendingCommand = b->id;
}

}  // namespace ostrevan
