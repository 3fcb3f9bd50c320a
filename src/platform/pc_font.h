#pragma once
// The 8 x 16 PC font (code page 437) in the panel's table layout, shared by the window's text
// line and the panel's text drawing.
//
// Layout: group g = code >> 4 occupies bytes 256g .. 256g + 255; row r (0 at the top) of the
// sixteen glyphs of a group is the 16-byte run at 256g + 16r, in which the byte at position
// 15 - (code & 15) belongs to the code (glyphs stored in reverse order). In a byte, bit 0 is the
// leftmost pixel; a 0 bit is ink, a 1 bit is background.
#include <cstdint>

namespace ostrevan {

extern const std::uint8_t kPanelFont[4096];

// The byte holding row `row` (0..15) of the glyph of `code`.
inline std::uint8_t panelFontRow(std::uint8_t code, int row) {
    return kPanelFont[256 * (code >> 4) + 16 * row + 15 - (code & 15)];
}

// True when pixel (column 0..7 from the left, row 0..15 from the top) of the glyph is ink.
inline bool panelFontInk(std::uint8_t code, int column, int row) {
    return ((panelFontRow(code, row) >> column) & 1) == 0;
}

}  // namespace ostrevan
