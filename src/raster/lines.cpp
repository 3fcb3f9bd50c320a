#include "raster/lines.h"

#include <cstddef>

// Fixed point here is 24.8 (value * 256) for the carried values and the minor coordinate.
namespace ostrevan {
namespace {

constexpr int kFixedShift = 8;
constexpr std::uint32_t kTexelMask = 0x3ffff;  // 512 x 512 texels

inline std::int32_t toFixed8(int v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << kFixedShift); }
inline int fixed8Floor(std::int32_t v) { return v >> kFixedShift; }

// A line end with N carried values; value[0] is always depth16.
template <int N>
struct LineEnd {
    int x, y;
    int value[N];
};

template <int N>
struct Running {
    std::int32_t a[N];
};

enum class Direction { Vertical, Horizontal, Diagonal, Steep, Shallow };

// floor(n / d) for d > 0.
inline long long floorDiv(long long n, long long d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

// The pixels i = first .. last - 1 of a walk that lie inside the target.
struct VisibleRange {
    long long first, last;
    void keep(long long from, long long to) {  // only i in from .. to - 1
        if (from > first) first = from;
        if (to < last) last = to;
    }
    // Only i whose minor coordinate start + i * step (24.8) has its whole part in 0 .. size - 1.
    void keepMinor(long long start, long long step, int size) {
        const long long end = static_cast<long long>(size) << kFixedShift;  // first value past the edge
        if (step > 0)
            keep(-floorDiv(start, step), floorDiv(end - 1 - start, step) + 1);
        else if (step < 0)
            keep(floorDiv(start - end, -step) + 1, floorDiv(start, -step) + 1);
        else if (start < 0 || start >= end)
            last = first;
    }
};

// The shared walk of the depth-tested lines. pixel(running) forms the colour of a drawn pixel.
// The walk runs from S to E as if the target had no edges; only its pixels inside the target and
// in rows top <= y < bottom are visited, with exactly the values the whole walk gives them. Each direction has its own loop so
// that the step along the main axis is a fixed address increment and the loop body holds only
// additions. Without Clip both ends lie inside, and so does every pixel of the walk.
template <int N, bool Clip, class Pixel>
void walkLine(const LineEnd<N>& p, const LineEnd<N>& q, int top, int bottom, FrameTarget& target, Pixel&& pixel) {
    const int w = target.width;
    const int dx = p.x > q.x ? p.x - q.x : q.x - p.x;
    const int dy = p.y > q.y ? p.y - q.y : q.y - p.y;
    Direction direction;
    if (p.x == q.x)
        direction = Direction::Vertical;
    else if (p.y == q.y)
        direction = Direction::Horizontal;
    else if (dx == dy)
        direction = Direction::Diagonal;
    else if (dx < dy)
        direction = Direction::Steep;
    else
        direction = Direction::Shallow;

    const bool byRow = direction == Direction::Vertical || direction == Direction::Steep;
    const bool pFirst = byRow ? p.y <= q.y : p.x <= q.x;
    const LineEnd<N>& s = pFirst ? p : q;
    const LineEnd<N>& e = pFirst ? q : p;
    const int count = byRow ? e.y - s.y : e.x - s.x;
    if (count == 0) return;

    Running<N> step;
    for (int i = 0; i < N; ++i) step.a[i] = toFixed8(e.value[i] - s.value[i]) / count;
    const bool down = e.y > s.y;
    std::int32_t minorStep = 0;
    if (direction == Direction::Steep) minorStep = toFixed8(e.x - s.x) / count;
    if (direction == Direction::Shallow) minorStep = toFixed8(e.y - s.y) / count;

    // Cut the walk to the target's columns and the rows asked for. Minor rows are counted from
    // `top`.
    VisibleRange visible{0, count};
    if constexpr (Clip) {
        const long long minorRow = static_cast<long long>(s.y - top) << kFixedShift;
        const int rows = bottom - top;
        const auto keepRows = [&] { visible.keep(top - s.y, bottom - s.y); };
        const auto keepColumns = [&] { visible.keep(-s.x, w - s.x); };
        switch (direction) {
            case Direction::Horizontal:
                keepColumns();
                visible.keepMinor(minorRow, 0, rows);
                break;
            case Direction::Vertical:
                keepRows();
                visible.keepMinor(toFixed8(s.x), 0, w);
                break;
            case Direction::Diagonal:
                keepColumns();
                if (down)
                    keepRows();
                else
                    visible.keep(s.y - bottom + 1, s.y - top + 1);
                break;
            case Direction::Steep:
                keepRows();
                visible.keepMinor(toFixed8(s.x), minorStep, w);
                break;
            case Direction::Shallow:
                keepColumns();
                visible.keepMinor(minorRow, minorStep, rows);
                break;
        }
        if (visible.first >= visible.last) return;
    }
    const int first = Clip ? static_cast<int>(visible.first) : 0, last = static_cast<int>(visible.last);

    // The running values at pixel `first`, as `first` additions of each step would leave them.
    const auto startAt = [&](int value, std::int32_t valueStep) {
        return static_cast<std::int32_t>(toFixed8(value) + static_cast<long long>(first) * valueStep);
    };
    Running<N> run;
    for (int i = 0; i < N; ++i) run.a[i] = startAt(s.value[i], step.a[i]);
    std::int32_t* const depth = target.depth;
    std::uint32_t* const frame = target.frame;
    // The depth test and the advance that follows it, drawn or not.
    const auto visit = [&](std::ptrdiff_t index) {
        if (run.a[0] < depth[index]) {
            depth[index] = run.a[0];
            frame[index] = pixel(run);
        }
        for (int i = 0; i < N; ++i) run.a[i] += step.a[i];
    };

    const auto at = [w](int x, int y) { return static_cast<std::ptrdiff_t>(y) * w + x; };
    switch (direction) {
        case Direction::Horizontal:
            for (std::ptrdiff_t i = first, index = at(s.x + first, s.y); i < last; ++i, ++index) visit(index);
            break;
        case Direction::Vertical:
            for (std::ptrdiff_t i = first, index = at(s.x, s.y + first); i < last; ++i, index += w) visit(index);
            break;
        case Direction::Diagonal: {
            const std::ptrdiff_t advance = down ? w + 1 : 1 - w;
            for (std::ptrdiff_t i = first, index = at(s.x + first, down ? s.y + first : s.y - first); i < last;
                 ++i, index += advance)
                visit(index);
            break;
        }
        case Direction::Steep: {
            // One row per pixel; x is the minor coordinate, rounded toward minus infinity.
            std::int32_t minor = startAt(s.x, minorStep);
            for (std::ptrdiff_t i = first, row = at(0, s.y + first); i < last; ++i, row += w, minor += minorStep)
                visit(row + fixed8Floor(minor));
            break;
        }
        case Direction::Shallow: {
            // One column per pixel; y is the minor coordinate.
            std::int32_t minor = startAt(s.y, minorStep);
            for (int x = s.x + first, i = first; i < last; ++i, ++x, minor += minorStep)
                visit(at(x, fixed8Floor(minor)));
            break;
        }
    }
}

// walkLine, clipping only a line with an end outside the target's columns or the rows
// top <= y < bottom.
template <int N, class Pixel>
void drawLine(const LineEnd<N>& p, const LineEnd<N>& q, int top, int bottom, FrameTarget& target, Pixel&& pixel) {
    const auto inside = [&](const LineEnd<N>& end) {
        return end.x >= 0 && end.x < target.width && end.y >= top && end.y < bottom;
    };
    if (inside(p) && inside(q))
        walkLine<N, false>(p, q, top, bottom, target, pixel);
    else
        walkLine<N, true>(p, q, top, bottom, target, pixel);
}

inline std::uint32_t clampChannel(std::int32_t fixed) {
    const int v = fixed8Floor(fixed);
    return static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

void drawGouraudLine(const GouraudVertex& p, const GouraudVertex& q, int top, int bottom, FrameTarget& target) {
    const auto end = [](const GouraudVertex& v) {
        return LineEnd<4>{v.point.x, v.point.y, {v.shade.depth16, v.shade.blue, v.shade.green, v.shade.red}};
    };
    drawLine<4>(end(p), end(q), top, bottom, target, [](const Running<4>& run) {
        return clampChannel(run.a[1]) | clampChannel(run.a[2]) << 8 | clampChannel(run.a[3]) << 16;
    });
}

void drawTexturedLine(const TexturedLineEnd& p, const TexturedLineEnd& q, const std::uint32_t* map, int top,
                      int bottom, FrameTarget& target) {
    const auto end = [](const TexturedLineEnd& v) {
        return LineEnd<3>{v.point.x, v.point.y, {v.depth16, v.uv.u, v.uv.v}};
    };
    drawLine<3>(end(p), end(q), top, bottom, target, [map](const Running<3>& run) {
        const auto column = static_cast<std::uint32_t>(fixed8Floor(run.a[1]));
        const auto row = static_cast<std::uint32_t>(fixed8Floor(run.a[2]));
        return map[(row * 512u + column) & kTexelMask];
    });
}

void plotNodes(const ScreenPoint points[3], FrameTarget& target) {
    for (int i = 0; i < 3; ++i) {
        const ScreenPoint& p = points[i];
        if (p.y >= target.height || p.y < 0 || p.x >= target.width || p.x < 0) continue;
        target.frame[static_cast<std::ptrdiff_t>(p.y) * target.width + p.x] = 0xffffffffu;
    }
}

}  // namespace ostrevan
