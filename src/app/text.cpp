#include "app/text.h"

#include <cstddef>

#include "platform/pc_font.h"
#include "raster/draw_target.h"

namespace ostrevan {

void drawText(int x, int y, const char* text, std::uint32_t* buffer, std::uint32_t pitch) {
    for (const char* c = text; *c != '\0'; ++c, x += 8) {
        const unsigned code = static_cast<unsigned char>(*c);
        // The font keeps the sixteen glyphs of a high nibble together, row by row, in reverse
        // order: row r of code 16g + n is byte 256g + 16r + (15 - n).
        const std::uint8_t* rows = kPanelFont + 256 * (code >> 4) + (15 - (code & 15));
        std::uint32_t* out = buffer + static_cast<std::ptrdiff_t>(y) * pitch + x;
        for (int r = 0; r < 16; ++r, out += pitch) {
            const unsigned bits = rows[16 * r];
            // Bit 0 is the leftmost pixel; a clear bit is ink.
            for (int col = 0; col < 8; ++col) {
                if (((bits >> col) & 1u) == 0) out[col] = kWhite;
            }
        }
    }
}

}  // namespace ostrevan
