/*
 * Builds the window's picture in a plain pixel array and takes messages off a queue.
 * initClientArea sets the size that both compose functions clip against and use as the row pitch,
 * so width, height and pixels must change together. Until it has succeeded once the area is 0 x 0
 * and drawing leaves no trace. Later drawing overwrites earlier drawing, so call order decides
 * what is on top.
 */
#include "platform/client_area.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <new>

#include "platform/pc_font.h"

namespace ostrevan {

bool initClientArea(ClientArea& area, int width, int height) {
    // The new pixels are built aside and swapped in last, so a refused allocation leaves the old
    // picture and size intact; for a moment both buffers exist.
    std::vector<std::uint32_t> pixels;
    try {
        pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kClientBackground);
    } catch (const std::bad_alloc&) {
        return false;
    }
    area.width = width;
    area.height = height;
    area.pixels.swap(pixels);
    return true;
}

void composeBitmap(ClientArea& area, int x, int y, int width, int height,
                   const std::uint32_t* pixels) {
    if (pixels == nullptr || width <= 0 || height <= 0) return;
    // 64-bit edges: x + width may not fit in an int for callers near the limits.
    const long long left = std::max<long long>(x, 0);
    const long long top = std::max<long long>(y, 0);
    const long long right = std::min<long long>(static_cast<long long>(x) + width, area.width);
    const long long bottom = std::min<long long>(static_cast<long long>(y) + height, area.height);
    if (left >= right || top >= bottom) return;
    for (long long row = top; row < bottom; ++row) {
        // Clipping skips source pixels too: with x = -3, left is 0 and each row starts at its
        // fourth pixel.
        const std::uint32_t* source =
            pixels + static_cast<std::size_t>(row - y) * static_cast<std::size_t>(width) +
            static_cast<std::size_t>(left - x);
        std::uint32_t* target = area.pixels.data() +
                                static_cast<std::size_t>(row) * static_cast<std::size_t>(area.width) +
                                static_cast<std::size_t>(left);
        // Four pixels per instruction, then the last width mod 4 singly.
        const long long count = right - left;
        const __m128i colour = _mm_set1_epi32(0x00ffffff);
        long long i = 0;
        // The unaligned load and store are needed because `left` can be any column. For a count of
        // 10, two rounds copy 8 pixels and the loop below copies 2.
        for (; i + 4 <= count; i += 4) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_and_si128(four, colour));
        }
        for (; i < count; ++i) target[i] = source[i] & 0x00ffffff;
    }
}

void composeTextLine(ClientArea& area, int x, int y, const char* text, int length, int scale) {
    if (text == nullptr) return;
    for (int index = 0; index < length; ++index) {
        // Through uint8_t, codes above 127 stay positive where char is signed.
        const auto code = static_cast<std::uint8_t>(text[index]);
        const long long cellX = static_cast<long long>(x) + 8LL * scale * index;
        // Cells advance rightwards, so nothing after this one can be visible; cells left of the
        // area are skipped pixel by pixel instead.
        if (cellX >= area.width) break;
        for (int row = 0; row < 16 * scale; ++row) {
            const long long py = static_cast<long long>(y) + row;
            if (py < 0 || py >= area.height) continue;
            for (int column = 0; column < 8 * scale; ++column) {
                const long long px = cellX + column;
                if (px < 0 || px >= area.width) continue;
                area.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(area.width) +
                            static_cast<std::size_t>(px)] =
                    panelFontInk(code, column / scale, row / scale) ? 0x00000000 : 0x00ffffff;
            }
        }
    }
}

Message popMessage(std::deque<Message>& queue) {
    // Copied before pop_front, which destroys the element that front() refers to.
    const Message message = queue.front();
    queue.pop_front();
    return message;
}

}  // namespace ostrevan
