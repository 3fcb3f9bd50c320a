#include "raster/plain_line.h"

#include <cstdint>

// Fixed point here is 16.16: value * 65536.
namespace ostrevan {
namespace {

constexpr int kFixedShift = 16;
constexpr std::int32_t kJustUnderHalf = 0x7fff;

inline std::int32_t toFixed16(int v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << kFixedShift); }
inline int fixed16Floor(std::int32_t v) { return v >> kFixedShift; }

}  // namespace

void drawHorizontalRun(DrawTarget& target, int xa, int xb, int y) {
    const int lo = xa < xb ? xa : xb;
    const int hi = xa < xb ? xb : xa;
    const int count = hi == lo ? 1 : hi - lo;
    std::uint32_t* row = target.buffer + static_cast<std::ptrdiff_t>(y) * target.pitch + lo;
    const std::uint32_t colour = target.colour;
    for (int i = 0; i < count; ++i) row[i] = colour;
}

void drawPlainLine(DrawTarget& target, int x0, int y0, int x1, int y1) {
    if (y0 == y1) {
        drawHorizontalRun(target, x0, x1, y0);
        return;
    }
    // T is the upper endpoint, B the lower one; each of the rows T.y..B.y gets one run.
    const bool firstOnTop = y0 < y1;
    const int tx = firstOnTop ? x0 : x1, ty = firstOnTop ? y0 : y1;
    const int bx = firstOnTop ? x1 : x0, by = firstOnTop ? y1 : y0;
    const int rows = by - ty + 1;
    const std::int32_t step = toFixed16(bx - tx) / rows;
    // Starting just under one half rounds each run end to the nearest column, halves down.
    std::int32_t pos = toFixed16(tx) + kJustUnderHalf;
    for (int y = ty; y <= by; ++y) {
        const std::int32_t next = pos + step;
        drawHorizontalRun(target, fixed16Floor(pos), fixed16Floor(next), y);
        pos = next;
    }
}

void drawRectangle(DrawTarget& target, std::uint16_t x0, std::uint16_t y0, std::uint16_t x1,
                   std::uint16_t y1) {
    // The horizontal lines stop one pixel short of their far end; the two vertical ones cover
    // every row, so together they close the outline.
    drawPlainLine(target, x1, y1, x0, y1);
    drawPlainLine(target, x1, y1, x1, y0);
    drawPlainLine(target, x1, y0, x0, y0);
    drawPlainLine(target, x0, y1, x0, y0);
}

}  // namespace ostrevan
