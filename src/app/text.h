#pragma once
// Text in the panel font: white glyphs drawn over whatever the buffer holds.
#include <cstdint>

namespace ostrevan {

// Draws the NUL-terminated `text` with the 8 x 16 panel font, the top-left pixel of the first
// glyph at (x, y), one glyph every 8 pixels to the right. Ink pixels become white (0x00ffffff);
// background pixels are left unchanged. Every byte, printable or not, is drawn with its code
// page 437 glyph. No clipping: the caller keeps all 16 rows and 8 x length columns inside the
// buffer, whose rows are `pitch` pixels long.
void drawText(int x, int y, const char* text, std::uint32_t* buffer, std::uint32_t pitch);

}  // namespace ostrevan
