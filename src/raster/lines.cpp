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

// The shared walk of the depth-tested lines. pixel(running) forms the colour of a drawn pixel.
// Each direction has its own loop so that the step along the main axis is a fixed address
// increment and the loop body holds only additions.
template <int N, class Pixel>
void walkLine(const LineEnd<N>& p, const LineEnd<N>& q, FrameTarget& target, Pixel&& pixel) {
    const int w = target.width, h = target.height;
    if (p.x < 0 || p.y < 0 || q.x < 0 || q.y < 0 || p.x > w - 1 || q.x > w - 1 || p.y > h - 1 ||
        q.y > h - 1)
        return;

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

    Running<N> run, step;
    for (int i = 0; i < N; ++i) {
        run.a[i] = toFixed8(s.value[i]);
        step.a[i] = toFixed8(e.value[i] - s.value[i]) / count;
    }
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

    std::ptrdiff_t index = static_cast<std::ptrdiff_t>(s.y) * w + s.x;
    switch (direction) {
        case Direction::Horizontal:
            for (int i = 0; i < count; ++i, ++index) visit(index);
            break;
        case Direction::Vertical:
            for (int i = 0; i < count; ++i, index += w) visit(index);
            break;
        case Direction::Diagonal: {
            const std::ptrdiff_t advance = e.y > s.y ? w + 1 : 1 - w;
            for (int i = 0; i < count; ++i, index += advance) visit(index);
            break;
        }
        case Direction::Steep: {
            // One row per pixel; x is the minor coordinate, rounded toward minus infinity.
            std::int32_t minor = toFixed8(s.x);
            const std::int32_t minorStep = toFixed8(e.x - s.x) / count;
            std::ptrdiff_t row = static_cast<std::ptrdiff_t>(s.y) * w;
            for (int i = 0; i < count; ++i, row += w, minor += minorStep) visit(row + fixed8Floor(minor));
            break;
        }
        case Direction::Shallow: {
            // One column per pixel; y is the minor coordinate.
            std::int32_t minor = toFixed8(s.y);
            const std::int32_t minorStep = toFixed8(e.y - s.y) / count;
            for (int x = s.x, i = 0; i < count; ++i, ++x, minor += minorStep)
                visit(static_cast<std::ptrdiff_t>(fixed8Floor(minor)) * w + x);
            break;
        }
    }
}

inline std::uint32_t clampChannel(std::int32_t fixed) {
    const int v = fixed8Floor(fixed);
    return static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

void drawGouraudLine(const GouraudVertex& p, const GouraudVertex& q, FrameTarget& target) {
    const auto end = [](const GouraudVertex& v) {
        return LineEnd<4>{v.point.x, v.point.y, {v.shade.depth16, v.shade.blue, v.shade.green, v.shade.red}};
    };
    walkLine<4>(end(p), end(q), target, [](const Running<4>& run) {
        return clampChannel(run.a[1]) | clampChannel(run.a[2]) << 8 | clampChannel(run.a[3]) << 16;
    });
}

void drawTexturedLine(const TexturedLineEnd& p, const TexturedLineEnd& q, const std::uint32_t* map,
                      FrameTarget& target) {
    const auto end = [](const TexturedLineEnd& v) {
        return LineEnd<3>{v.point.x, v.point.y, {v.depth16, v.uv.u, v.uv.v}};
    };
    walkLine<3>(end(p), end(q), target, [map](const Running<3>& run) {
        const auto column = static_cast<std::uint32_t>(fixed8Floor(run.a[1]));
        const auto row = static_cast<std::uint32_t>(fixed8Floor(run.a[2]));
        return map[(row * 512u + column) & kTexelMask];
    });
}

void plotNodes(const ScreenPoint points[3], FrameTarget& target) {
    for (int i = 0; i < 3; ++i) {
        const ScreenPoint& p = points[i];
        if (p.y >= target.height || p.y <= 0 || p.x >= target.width || p.x <= 0) return;
        target.frame[static_cast<std::ptrdiff_t>(p.y) * target.width + p.x] = 0xffffffffu;
    }
}

}  // namespace ostrevan
