#pragma once
// The triangle skeleton shared by every triangle rasterizer: vertex sort by row, band rejection
// by the rows a triangle covers, per-edge row steps, the walk down the upper and lower part, and
// the clipping of each span to a rectangle. A rasterizer family plugs in an attribute set (what
// moves along the edges, and how its steps are formed) and a span functor; everything is
// inlined, nothing is dispatched at run time.
//
// Edge x positions are fixed point with XFrac fraction bits: 24.8 for the integer families,
// 22.10 for the Phong family.
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <utility>

namespace ostrevan {

// 1 / d rounded up to the next double, for 0 < d < kUpwardReciprocalCount; entry 0 is unused.
// For every 32-bit a, truncating a * kUpwardReciprocals[d] gives a / d rounded toward zero, as
// integer division does: the product is at least |a| / d in magnitude, so a whole quotient is
// not rounded below itself, and it exceeds |a| / d by less than 2^31 / d * 2^-51, well short of
// the 1 / d by which a quotient that is not whole falls below the next whole number.
inline constexpr int kUpwardReciprocalCount = 1024;
static_assert(kUpwardReciprocalCount <= 1 << 10, "m * d must fit in 64 bits");

// 1 / d to nearest, one step up where that lies below 1 / d. For a positive double m * 2^-s
// (m the 53-bit significand), m * 2^-s * d >= 1 is m * d >= 2^s, exact in 64 bits for d < 2^10.
constexpr std::array<double, kUpwardReciprocalCount> makeUpwardReciprocals() {
    std::array<double, kUpwardReciprocalCount> r{};
    for (int d = 1; d < kUpwardReciprocalCount; ++d) {
        const double nearest = 1.0 / d;
        const auto bits = std::bit_cast<std::uint64_t>(nearest);
        const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
        const int s = 1075 - static_cast<int>(bits >> 52);
        const bool below = m * static_cast<std::uint64_t>(d) < (std::uint64_t{1} << s);
        r[d] = below ? std::bit_cast<double>(bits + 1) : nearest;
    }
    return r;
}
inline constexpr std::array<double, kUpwardReciprocalCount> kUpwardReciprocals = makeUpwardReciprocals();

// a / d rounded toward zero exactly as integer division does, for d > 0: by a multiply where the
// table holds 1 / d, as the divisions of one edge or span then need no divider.
inline std::int32_t quotient(std::int32_t a, int d) {
    if (d >= kUpwardReciprocalCount) return a / d;
    return static_cast<std::int32_t>(static_cast<double>(a) * kUpwardReciprocals[d]);
}

// q[i] = numerator[i] / d for i < N, rounded toward zero exactly as integer division does, for
// d > 0. The quotients are formed two at a time in double precision: by the upward reciprocal of
// d where the table holds it, else by division, where the divisions of one span overlap instead of
// queueing for the integer divider one after another. A division is exact: a 32-bit integer
// quotient that is whole is representable, and one that is not lies at least 1 / d from every
// whole number, while its rounding error is below 2^31 / d * 2^-53.
template <int N>
inline void divideExact(const std::int32_t (&numerator)[N], int d, std::int32_t (&q)[N]) {
    const bool tabled = d < kUpwardReciprocalCount;
    const __m128d by = _mm_set1_pd(tabled ? kUpwardReciprocals[d] : static_cast<double>(d));
    for (int i = 0; i + 1 < N; i += 2) {
        const __m128d pair = _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(numerator + i)));
        const __m128d exact = tabled ? _mm_mul_pd(pair, by) : _mm_div_pd(pair, by);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(q + i), _mm_cvttpd_epi32(exact));
    }
    if constexpr (N % 2 == 1) q[N - 1] = quotient(numerator[N - 1], d);
}

template <int XFrac>
inline std::int32_t toFixed(int v) {
    return static_cast<std::int32_t>(v) << XFrac;
}

// Whole part of a fixed-point value, rounded toward minus infinity.
template <int XFrac>
inline int fixedFloor(std::int32_t v) {
    return v >> XFrac;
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
//   static void skip(Side& side, const Side& step, int rows);   rows > 0
// giving exactly what `rows` calls of advance give, for a family whose sides may pass over rows
// at once (integer sides that wrap as 32-bit registers do).

// a + b * rows with 32-bit wrap-around: what `rows` wrapping additions of b to a give.
inline std::int32_t wrapSkip(std::int32_t a, std::int32_t b, int rows) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) +
                                     static_cast<std::uint32_t>(b) * static_cast<std::uint32_t>(rows));
}

// Walks a triangle whose corners are already sorted by row. For each row y0 <= y < y2 that lies
// in firstRow <= y < endRow it calls span(y, xA, sideA, xB, sideB), with side A on edge 0->2 and
// side B on 0->1, then on 1->2; the x values are whole pixels. Row y2 is never visited. The
// sides reach every row with the values that advancing them row by row from the corners gives;
// rows past endRow are not walked at all.
template <int XFrac, class Attr, class Span>
inline void walkTriangle(const SkeletonVertex<typename Attr::Vertex> v[3], int firstRow, int endRow, Span&& span) {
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
            xStep = quotient(toFixed<XFrac>(dx), dy);
        return Edge{xStep, Attr::step(from.attributes, to.attributes, dy)};
    };
    const Edge e01 = edge(v[0], v[1]);
    const Edge e02 = edge(v[0], v[2]);
    const Edge e12 = edge(v[1], v[2]);
    // Moves a side past `rows` rows above the first drawn one.
    const auto pass = [](std::int32_t& x, Side& side, const Edge& e, int rows) {
        if (rows <= 0) return;
        x = wrapSkip(x, e.xStep, rows);
        if constexpr (requires { Attr::skip(side, e.step, rows); })
            Attr::skip(side, e.step, rows);
        else
            for (int i = 0; i < rows; ++i) Attr::advance(side, e.step);
    };

    std::int32_t xA = toFixed<XFrac>(v[0].x), xB = xA;
    Side sideA = Attr::start(v[0].attributes), sideB = sideA;
    int y = v[0].y;
    const int upperSkip = std::min(firstRow, v[1].y) - y;
    pass(xA, sideA, e02, upperSkip);
    pass(xB, sideB, e01, upperSkip);
    if (upperSkip > 0) y += upperSkip;
    for (const int stop = std::min(v[1].y, endRow); y < stop; ++y) {
        span(y, fixedFloor<XFrac>(xA), sideA, fixedFloor<XFrac>(xB), sideB);
        xA += e02.xStep;
        Attr::advance(sideA, e02.step);
        xB += e01.xStep;
        Attr::advance(sideB, e01.step);
    }
    if (v[1].y >= endRow) return;
    xB = toFixed<XFrac>(v[1].x);
    sideB = Attr::start(v[1].attributes);
    const int lowerSkip = std::min(firstRow, v[2].y) - y;
    pass(xA, sideA, e02, lowerSkip);
    pass(xB, sideB, e12, lowerSkip);
    if (lowerSkip > 0) y += lowerSkip;
    for (const int stop = std::min(v[2].y, endRow); y < stop; ++y) {
        span(y, fixedFloor<XFrac>(xA), sideA, fixedFloor<XFrac>(xB), sideB);
        xA += e02.xStep;
        Attr::advance(sideA, e02.step);
        xB += e12.xStep;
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
        for (int i = 0; i < N; ++i) s.a[i] = quotient(toFixed<8>(difference16(to.a[i], from.a[i])), dy);
        return s;
    }
    static Side zero() { return Side{}; }
    static void advance(Side& side, const Side& step) {
        for (int i = 0; i < N; ++i) side.a[i] += step.a[i];
    }
    static void skip(Side& side, const Side& step, int rows) {
        for (int i = 0; i < N; ++i) side.a[i] = wrapSkip(side.a[i], step.a[i], rows);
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
