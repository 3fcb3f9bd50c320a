#include "raster/gouraud.h"

#include <immintrin.h>

#include <algorithm>

#include "raster/skeleton.h"
#include "raster/span_pixels.h"
#include "raster/texel_address.h"

// Fixed point here is 24.8 (value * 256) for x, depth and the running colours.
namespace ostrevan {
namespace {

// Corner attributes in this order: depth16, blue, green, red.
using GouraudAttributes = FixedAttributes<4>;

// The scalar twin of the vector pixel loop: one pixel per step. The three channels run together
// in lanes 0-2 (blue, green, red); lane 3 stays 0 and ends up in bits 24-31.
void gouraudPixelsScalar(GouraudRun run, int count, std::int32_t* depth, std::uint32_t* frame) {
    std::int32_t z = run.depth.start;
    __m128i colour = _mm_setr_epi32(run.blue.start, run.green.start, run.red.start, 0);
    const __m128i colourStep = _mm_setr_epi32(run.blue.step, run.green.step, run.red.step, 0);
    for (int x = 0; x < count; ++x) {
        if (z < depth[x]) {
            depth[x] = z;
            // Whole units by arithmetic shift, then two saturating packs clamp each channel to 0..255.
            __m128i c = _mm_srai_epi32(colour, 8);
            c = _mm_packs_epi32(c, c);
            c = _mm_packus_epi16(c, c);
            frame[x] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(c));
        }
        z += run.depth.step;
        colour = _mm_add_epi32(colour, colourStep);
    }
}

// gouraudSpan with the vector loops of target.lanes (Vector) or with the scalar twin alone, for
// the triangles that triangleMayVectorise turns away.
template <bool Vector>
void drawGouraudSpan(int y, const GouraudSpanEnd& endA, const GouraudSpanEnd& endB, int top, int bottom,
                     FrameTarget& target) {
    const GouraudSpanEnd* left = &endA;
    const GouraudSpanEnd* right = &endB;
    SpanRange range;
    if (!prepareSpan(y, left, right, SpanWindow{top, bottom, 0, target.width}, range)) return;
    const GouraudSpanEnd& a = *left;
    const GouraudSpanEnd& b = *right;
    const int n = range.length, k = range.clipped;
    std::int32_t steps[4];
    divideExact({b.depth - a.depth, toFixed<8>(b.blue - a.blue), toFixed<8>(b.green - a.green),
                 toFixed<8>(b.red - a.red)},
                n, steps);
    const auto [depthStep, blueStep, greenStep, redStep] = steps;
    // Clipping advances each colour by a whole number of units, so the first drawn pixel starts
    // from an integer colour, as an unclipped span does.
    const auto colour = [&](int value, std::int32_t step) {
        return LinearRun{toFixed<8>(value + fixedFloor<8>(step * k)), step};
    };
    const GouraudRun run{{a.depth + depthStep * k, depthStep},
                         colour(a.blue, blueStep),
                         colour(a.green, greenStep),
                         colour(a.red, redStep)};
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * target.width + range.left;
    const int count = range.right - range.left;
    if (Vector && vectorSpan(target.lanes, count, kGouraudVectorWidths))
        gouraudPixels(target.lanes, run, count, target.depth + at, target.frame + at);
    else
        gouraudPixelsScalar(run, count, target.depth + at, target.frame + at);
}

// A span end from a walk's side: the colours' whole units.
GouraudSpanEnd spanEnd(int x, const GouraudAttributes::Side& s) {
    return {x, s.a[0], fixedFloor<8>(s.a[1]), fixedFloor<8>(s.a[2]), fixedFloor<8>(s.a[3])};
}

}  // namespace
}  // namespace ostrevan

// The walk for the AVX-512 lanes: everything up to the matching end is compiled for AVX-512 and
// runs only where bestSpanLanes found it. The four running values of a side (depth, blue, green,
// red) are one register, and a span forms its ends, steps and start in registers too; its pixels
// take masked lanes at any width, touching only the span's own depth and frame words.
#include "raster/avx512_begin.inc"

namespace ostrevan {
namespace {
namespace avx512 {

#include "raster/masked_pixels.inc"

// Walks a triangle sorted by row as walkTriangle does and draws each span as gouraudSpan does.
[[gnu::noinline, gnu::flatten]] void walkGouraudTriangle(const SkeletonVertex<GouraudAttributes::Vertex> v[3],
                                                         int top, int bottom, FrameTarget& target) {
    const int width = target.width;
    const __m128i units = _mm_setr_epi32(0, 8, 8, 8);  // depth stays 24.8, the colours go to whole units
    walkTriangle<8, FixedLanes<4>>(v, top, bottom, [&](int y, int xA, const FixedLanes<4>::Side& sA, int xB,
                                                       const FixedLanes<4>::Side& sB) {
        if (xA == xB) return;
        __m128i a = _mm_srav_epi32(sA.a, units), b = _mm_srav_epi32(sB.a, units);
        if (xA > xB) {
            std::swap(xA, xB);
            std::swap(a, b);
        }
        if (xA >= width || xB <= 0) return;
        const int clipped = xA < 0 ? -xA : 0;
        const __m128i step = quotients(_mm_sllv_epi32(_mm_sub_epi32(b, a), units), xB - xA);
        // The clipped pixels advance the depth by whole steps and each colour by whole units.
        const __m128i passed = _mm_srav_epi32(_mm_mullo_epi32(step, _mm_set1_epi32(clipped)), units);
        const __m128i start = _mm_sllv_epi32(_mm_add_epi32(a, passed), units);
        const int left = xA + clipped, count = std::min(xB, width) - left;
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * width + left;
        gouraudLanes(start, step, count, target.depth + at, target.frame + at);
    });
}

}  // namespace avx512
}  // namespace
}  // namespace ostrevan

#include "raster/avx512_end.inc"

namespace ostrevan {

void gouraudSpan(int y, const GouraudSpanEnd& a, const GouraudSpanEnd& b, int top, int bottom, FrameTarget& target) {
    drawGouraudSpan<true>(y, a, b, top, bottom, target);
}

void fillGouraudTriangle(const GouraudVertex vertices[3], int top, int bottom, FrameTarget& target) {
    SkeletonVertex<GouraudAttributes::Vertex> v[3];
    for (int i = 0; i < 3; ++i) {
        const ShadeVertex& s = vertices[i].shade;
        v[i] = {vertices[i].point.x, vertices[i].point.y, {{s.depth16, s.blue, s.green, s.red}}};
    }
    sortByRow(v);
    if (rowsMissBand(v, top, bottom)) return;
    if (target.lanes == SpanLanes::avx512 && triangleMayVectorise(target.lanes, v[0].x, v[1].x, v[2].x,
                                                                  kGouraudVectorWidths)) {
        avx512::walkGouraudTriangle(v, top, bottom, target);
        return;
    }
    walkTriangleForLanes<8, GouraudAttributes>(
        v, top, bottom, target.lanes, kGouraudVectorWidths,
        [&](auto vector, int y, int xA, const GouraudAttributes::Side& sA, int xB, const GouraudAttributes::Side& sB) {
            drawGouraudSpan<decltype(vector)::value>(y, spanEnd(xA, sA), spanEnd(xB, sB), top, bottom, target);
        });
}

}  // namespace ostrevan
