/*
 * Copies 8 x 16 glyph bitmaps into a 32-bit pixel buffer, writing only the ink pixels.
 */
#include "app/text.h"

#include <cstddef>

#include "platform/pc_font.h"
#include "raster/draw_target.h"

namespace ostrevan {

void drawText(int x, int y, const char* text, std::uint32_t* buffer, std::uint32_t pitch) {
    for (const char* c = text; *c != '\0'; ++c, x += 8) {
        // char may be signed: without the cast, bytes from 0x80 up could give negative codes.
        const auto code = static_cast<std::uint8_t>(*c);
        std::uint32_t* out = buffer + static_cast<std::ptrdiff_t>(y) * pitch + x;
        for (int row = 0; row < 16; ++row, out += pitch)
            for (int column = 0; column < 8; ++column)
                if (panelFontInk(code, column, row)) out[column] = kWhite;
    }
}

}  // namespace ostrevan
