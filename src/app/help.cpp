/*
 * Draws a fixed table of text lines into a small pixel box that the caller then shows enlarged.
 * drawHelp measures the longest line, limits the box to the room the viewport has at the given
 * scale, and fills the caller's vector with a black ground, a green outline and the text. Apart
 * from the division by scale at the start, it reckons in unscaled pixels.
 */
#include "app/help.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/text.h"
#include "raster/draw_target.h"
#include "render/viewport.h"

namespace ostrevan {

namespace {

constexpr int kMargin = 12;       // between the outline and the text
constexpr int kLineHeight = 16;   // one panel-font row
// The box width and the cut of long lines both count on each character being this wide.
constexpr int kGlyphWidth = 8;

// The lines of the overlay, top first.
const std::vector<const char*>& helpLines() {
    // Built on the first call and reused by later ones; the pointers stay valid because string
    // literals live as long as the program.
    static const std::vector<const char*> lines = {
        "Keys (each steps its panel button)",
        "  F12    rotary: y, x, z, cust   F1     motion blur",
        "  F3 + = zoom in                 F4 -   zoom out",
        "  F5     texture mapping         Tab    random lights",
        "  Space  next shading model      F6     bump source",
        "  F7     texture pattern         F8     save object",
        "  F11    run / stop              F9     profile segment",
        "  F2     current object          B      Bezier models",
        "  D      displace by texture     T      subdivide",
        "  U      random shadow           V      edit mesh",
        "  W      texture area            C      skipped colour",
        "  F      displacement factor     A      weld tolerance",
        "  E      Bezier control net      G      speed",
        "  X      load a texture: an image or raw",
        "",
        "More keys",
        "  H      this help on / off",
        "  Esc    close the help, else stop an open, else quit",
        "         (asks first when changes are unsaved)",
        "  R      reset the view and the pan, fit the object",
        "  M      the file's own look / the shading model",
        "  5      perspective / orthographic view",
        "  F10    hide / show the panels",
        "  P      screenshot into the current folder",
        "  O      open an object file",
        "  S      save the object as (.obj, .stl ...)",
        "  Y      up axis: +X -X +Y -Y +Z -Z (in the strip)",
        "  Ctrl+Z undo a mesh change",
        "  Ctrl+Y or Ctrl+Shift+Z  redo",
        "",
        "Mouse",
        "  wheel         zoom in / out towards the cursor",
        "  middle drag   orbit from where the object is",
        "  Shift+middle  pan: the object follows the cursor",
        "  left drag     rotary cust: turn on from the last drag",
        "                edit mesh: move a yellow marker",
        "                texture area: move its corners",
        "                swept object: profile points in the",
        "                panel, segment angles outside it",
        "  right drag    shift the texture",
        "  left click    a panel button, on release over it",
        "  drop a file   an image: the texture; else opens",
    };
    return lines;
}

}  // namespace

void drawHelp(const Viewport& viewport, int scale, std::vector<std::uint32_t>& pixels, int& width, int& height) {
    const std::vector<const char*>& lines = helpLines();
    std::size_t longest = 0;
    for (const char* line : lines) longest = std::max(longest, std::strlen(line));
    const int roomWidth = viewport.VW / scale, roomHeight = viewport.VH / scale;
    width = std::min<int>(static_cast<int>(longest) * kGlyphWidth + 2 * kMargin, roomWidth);
    // When the room sets the width, part of a column can be left over: a room of 203 gives (203 -
    // 24) / 8 = 22 columns and 3 unused pixels.
    const int columns = (width - 2 * kMargin) / kGlyphWidth;
    const int rows = std::min<int>(static_cast<int>(lines.size()), (roomHeight - 2 * kMargin) / kLineHeight);
    // A very small room can make the numerators negative; returning here keeps a negative size
    // from reaching the casts to size_t below.
    if (columns < 1 || rows < 1) {
        width = height = 0;
        pixels.clear();
        return;
    }
    // Taken from the whole rows, not from the room, so the outline closes one margin below the
    // last line shown.
    height = rows * kLineHeight + 2 * kMargin;
    // Overwrites whatever an earlier call left in the vector, so only the outline and the text
    // need drawing.
    pixels.assign(static_cast<std::size_t>(width) * height, 0);
    for (int x = 0; x < width; ++x) pixels[x] = pixels[static_cast<std::size_t>(height - 1) * width + x] = kGreen;
    for (int y = 0; y < height; ++y) pixels[static_cast<std::size_t>(y) * width] = pixels[static_cast<std::size_t>(y) * width + width - 1] = kGreen;
    for (int row = 0; row < rows; ++row) {
        // substr stops at the end of a line, so short and blank lines pass unchanged.
        const std::string text = std::string(lines[row]).substr(0, static_cast<std::size_t>(columns));
        drawText(kMargin, kMargin + row * kLineHeight, text.c_str(), pixels.data(), static_cast<std::uint32_t>(width));
    }
}

}  // namespace ostrevan
