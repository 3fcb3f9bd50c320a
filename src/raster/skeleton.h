#pragma once
// The triangle skeleton shared by every triangle rasterizer: vertex sort by row, band rejection
// by the rows a triangle covers, per-edge row steps, the walk down the upper and lower part, and
// the clipping of each span to a rectangle. A rasterizer family plugs in an attribute set (what
// moves along the edges, and how its steps are formed) and a span functor; everything is
// inlined, nothing is dispatched at run time.
//
// Edge x positions are fixed point with XFrac fraction bits: 24.8 for the integer families,
// 22.10 for the Phong family.
#include <cstdint>
#include <utility>

namespace ostrevan {

template <int XFrac>
inline std::int32_t toFixed(int v) {
    return static_cast<std::int32_t>(v) << XFrac;
}

// Whole part of a fixed-point value, rounded toward minus infinity.
template <int XFrac>
inline int fixedFloor(std::int32_t v) {
    return v >> XFrac;
}

// a * b with 32-bit wrap-around, for advancing a value past clipped pixels or skipped rows.
inline std::int32_t wrapMultiply(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// a + b with 32-bit wrap-around.
inline std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// A difference of two 16-bit vertex values, kept as a signed 16-bit result.
inline std::int32_t difference16(int to, int from) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(to - from));
}

// One triangle corner: the ScreenPoint coordinates and the family's per-vertex values.
template <class Vertex>
struct SkeletonVertex {
    int x, y;
    Vertex attributes;
};

// Sorts the three corners so that y0 <= y1 <= y2, exchanging only corners whose rows are in the
// wrong order: corners on the same row keep their order.
template <class V>
inline void sortByRow(V v[3]) {
    for (;;) {
        if (v[0].y > v[1].y) std::swap(v[0], v[1]);
        if (v[1].y <= v[2].y) return;
        std::swap(v[1], v[2]);
    }
}

// True when the rows a triangle sorted by row covers, y0 .. y2 - 1, all lie outside the band's
// rows top .. bottom - 1: the walk would then draw nothing there. A triangle that crosses the
// band with its corners above and below it is drawn in it.
template <class V>
inline bool rowsMissBand(const V v[3], int top, int bottom) {
    return v[0].y >= bottom || v[2].y <= top;
}

// Attribute sets used with walkTriangle provide:
//   using Vertex = ...;   the values handed in per corner
//   using Side = ...;     the running values of one side
//   static Side start(const Vertex&);
//   static Side step(const Vertex& from, const Vertex& to, int dy);   dy > 0
//   static Side zero();
//   static void advance(Side& side, const Side& step);
// and optionally
//   static std::int32_t xStep(int dx, int dy);   dy > 0, dx the 16-bit corner difference
// for a family whose edge x steps differ from ((dx << XFrac) / dy), and
//   static void advanceRows(Side& side, const Side& step, int rows);
// for a family of whole-number steps, the same as `rows` calls of advance (32-bit wrap-around).

// Advances a side by `rows` rows: at once where the family can (whole-number steps, so a
// product equals the sum), else one row at a time (single-precision sides round every sum).
template <class Attr>
inline void advanceSide(typename Attr::Side& side, const typename Attr::Side& step, int rows) {
    if constexpr (requires { Attr::advanceRows(side, step, rows); }) {
        Attr::advanceRows(side, step, rows);
    } else {
        for (int i = 0; i < rows; ++i) Attr::advance(side, step);
    }
}

// Walks a triangle whose corners are already sorted by row, over the rows y0 <= y < y2 that lie
// in top <= y < bottom. For each such row it calls span(y, xA, sideA, xB, sideB), with side A
// on edge 0->2 and side B on 0->1, then on 1->2; the x values are whole pixels. Rows above top
// move the sides on without a span, exactly as visiting them would; rows from bottom on end the
// walk. Row y2 is never visited.
template <int XFrac, class Attr, class Span>
inline void walkTriangle(const SkeletonVertex<typename Attr::Vertex> v[3], int top, int bottom, Span&& span) {
    using Side = typename Attr::Side;
    struct Edge {
        std::int32_t xStep;
        Side step;
    };
    const auto edge = [](const SkeletonVertex<typename Attr::Vertex>& from,
                         const SkeletonVertex<typename Attr::Vertex>& to) {
        const int dy = to.y - from.y;
        if (dy == 0) return Edge{0, Attr::zero()};
        const std::int32_t dx = difference16(to.x, from.x);
        std::int32_t xStep;
        if constexpr (requires { Attr::xStep(0, 1); })
            xStep = Attr::xStep(dx, dy);
        else
            xStep = toFixed<XFrac>(dx) / dy;
        return Edge{xStep, Attr::step(from.attributes, to.attributes, dy)};
    };
    const auto skip = [](std::int32_t& x, Side& side, const Edge& e, int rows) {
        x = wrapAdd(x, wrapMultiply(e.xStep, rows));
        advanceSide<Attr>(side, e.step, rows);
    };
    const Edge e01 = edge(v[0], v[1]);
    const Edge e02 = edge(v[0], v[2]);
    const Edge e12 = edge(v[1], v[2]);

    const int y0 = v[0].y, y1 = v[1].y, y2 = v[2].y;
    std::int32_t xA = toFixed<XFrac>(v[0].x), xB = xA;
    Side sideA = Attr::start(v[0].attributes), sideB = sideA;
    int y = y0 < top ? (top < y1 ? top : y1) : y0;  // the first upper row inside, or y1
    const int upperEnd = y1 < bottom ? y1 : bottom;
    skip(xA, sideA, e02, y - y0);
    if (y < upperEnd) skip(xB, sideB, e01, y - y0);
    for (; y < upperEnd; ++y) {
        span(y, fixedFloor<XFrac>(xA), sideA, fixedFloor<XFrac>(xB), sideB);
        xA = wrapAdd(xA, e02.xStep);
        Attr::advance(sideA, e02.step);
        xB = wrapAdd(xB, e01.xStep);
        Attr::advance(sideB, e01.step);
    }
    if (y1 >= bottom) return;
    xB = toFixed<XFrac>(v[1].x);
    sideB = Attr::start(v[1].attributes);
    const int lowerFirst = y1 < top ? (top < y2 ? top : y2) : y1;
    skip(xA, sideA, e02, lowerFirst - y1);
    skip(xB, sideB, e12, lowerFirst - y1);
    const int lowerEnd = y2 < bottom ? y2 : bottom;
    for (y = lowerFirst; y < lowerEnd; ++y) {
        span(y, fixedFloor<XFrac>(xA), sideA, fixedFloor<XFrac>(xB), sideB);
        xA = wrapAdd(xA, e02.xStep);
        Attr::advance(sideA, e02.step);
        xB = wrapAdd(xB, e12.xStep);
        Attr::advance(sideB, e12.step);
    }
}

// N integer attributes moving in 24.8: a corner value a starts as a * 256 and steps by
// ((a_j - a_i) * 256) / dy, the difference taken as a 16-bit value.
template <int N>
struct FixedAttributes {
    struct Vertex {
        std::int16_t a[N];
    };
    struct Side {
        std::int32_t a[N];
    };
    static Side start(const Vertex& v) {
        Side s;
        for (int i = 0; i < N; ++i) s.a[i] = toFixed<8>(v.a[i]);
        return s;
    }
    static Side step(const Vertex& from, const Vertex& to, int dy) {
        Side s;
        for (int i = 0; i < N; ++i) s.a[i] = toFixed<8>(difference16(to.a[i], from.a[i])) / dy;
        return s;
    }
    static Side zero() { return Side{}; }
    static void advance(Side& side, const Side& step) {
        for (int i = 0; i < N; ++i) side.a[i] = wrapAdd(side.a[i], step.a[i]);
    }
    static void advanceRows(Side& side, const Side& step, int rows) {
        for (int i = 0; i < N; ++i) side.a[i] = wrapAdd(side.a[i], wrapMultiply(step.a[i], rows));
    }
};

// The rectangle a span may draw: rows top <= y < bottom, columns left <= x < right.
struct SpanWindow {
    int top, bottom, left, right;
};

// A span after clipping: pixels left .. right - 1 are drawn; length is the unclipped width
// (the divisor of the per-pixel steps) and clipped the number of pixels cut off on the left.
struct SpanRange {
    int left, right, length, clipped;
};

// The common first part of every span routine. Returns false when nothing is drawn (row outside
// the window, equal ends, span wholly left or right of the window). Otherwise points a at the left
// end and b at the right one (the ends themselves are not copied) and fills range.
template <class End>
inline bool prepareSpan(int y, const End*& a, const End*& b, const SpanWindow& window, SpanRange& range) {
    if (y < window.top || y >= window.bottom) return false;
    if (a->x == b->x) return false;
    if (a->x > b->x) std::swap(a, b);
    if (a->x >= window.right || b->x <= window.left) return false;
    range.length = b->x - a->x;
    range.clipped = a->x < window.left ? window.left - a->x : 0;
    range.left = a->x + range.clipped;
    range.right = b->x < window.right ? b->x : window.right;
    return true;
}

}  // namespace ostrevan
