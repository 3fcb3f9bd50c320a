#include "raster/plain_line.h"

#include <cstdint>

// Fixed point here is 16.16: value * 65536.
namespace ostrevan {
namespace {

constexpr int kFixedShift = 16;
constexpr std::int64_t kJustUnderHalf = 0x7fff;

inline std::int64_t toFixed16(int v) { return static_cast<std::int64_t>(v) * (std::int64_t{1} << kFixedShift); }
inline std::int64_t fixed16Floor(std::int64_t v) { return v >> kFixedShift; }

// The pixels min(xa, xb) .. max(xa, xb) - 1 of row y, or the one pixel (xa, y) when xa = xb;
// with Clip only those in the columns 0 .. width - 1.
template <bool Clip>
void run(DrawTarget& target, std::int64_t xa, std::int64_t xb, int y, int width) {
    std::int64_t lo = xa < xb ? xa : xb;
    std::int64_t hi = xa < xb ? xb : xa;
    if (hi == lo) hi = lo + 1;
    if constexpr (Clip) {
        if (lo < 0) lo = 0;
        if (hi > width) hi = width;
    }
    std::uint32_t* row = target.buffer + static_cast<std::ptrdiff_t>(y) * target.pitch;
    const std::uint32_t colour = target.colour;
    for (std::int64_t x = lo; x < hi; ++x) row[x] = colour;
}

// The line as one run per row; with Clip only its pixels inside width x height. The positions
// are 64-bit so that ends far outside the target cannot overflow them.
template <bool Clip>
void line(DrawTarget& target, int width, int height, int x0, int y0, int x1, int y1) {
    if (y0 == y1) {
        if (!Clip || (y0 >= 0 && y0 < height)) run<Clip>(target, x0, x1, y0, width);
        return;
    }
    // T is the upper endpoint, B the lower one; each of the rows T.y..B.y gets one run.
    const bool firstOnTop = y0 < y1;
    const int tx = firstOnTop ? x0 : x1, ty = firstOnTop ? y0 : y1;
    const int bx = firstOnTop ? x1 : x0, by = firstOnTop ? y1 : y0;
    const int rows = by - ty + 1;
    const std::int64_t step = toFixed16(bx - tx) / rows;
    const int firstRow = Clip && ty < 0 ? 0 : ty, lastRow = Clip && by > height - 1 ? height - 1 : by;
    // Starting just under one half rounds each run end to the nearest column, halves down.
    std::int64_t pos = toFixed16(tx) + kJustUnderHalf + (firstRow - ty) * step;
    for (int y = firstRow; y <= lastRow; ++y) {
        const std::int64_t next = pos + step;
        run<Clip>(target, fixed16Floor(pos), fixed16Floor(next), y, width);
        pos = next;
    }
}

}  // namespace

void drawHorizontalRun(DrawTarget& target, int xa, int xb, int y) { run<false>(target, xa, xb, y, 0); }

void drawPlainLine(DrawTarget& target, int x0, int y0, int x1, int y1) {
    line<false>(target, 0, 0, x0, y0, x1, y1);
}

void drawClippedPlainLine(DrawTarget& target, int width, int height, int x0, int y0, int x1, int y1) {
    // Every run of a line lies between its ends' columns and rows: one with both ends inside
    // needs no clipping.
    const auto inside = [&](int x, int y) { return x >= 0 && x < width && y >= 0 && y < height; };
    if (inside(x0, y0) && inside(x1, y1))
        line<false>(target, width, height, x0, y0, x1, y1);
    else
        line<true>(target, width, height, x0, y0, x1, y1);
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
