#include "raster/textured.h"

#include <immintrin.h>

#include <algorithm>

#include "raster/skeleton.h"
#include "raster/span_pixels.h"
#include "raster/texel_address.h"

// Fixed point here is 24.8 (value * 256) for x, u, v and depth.
namespace ostrevan {
namespace {

// Corner attributes in this order: u, v, depth16.
using TexturedAttributes = FixedAttributes<3>;

bool inMap(TexCoord uv) { return uv.u >= 0 && uv.u < kMapSize && uv.v >= 0 && uv.v < kMapSize; }

// The scalar twin of the vector loops: one pixel per step.
void texturedPixelsScalar(const TexturedRun& run, int count, std::int32_t* depth, std::uint32_t* frame) {
    std::int32_t z = run.depth.start, u = run.u.start, v = run.v.start;
    for (int x = 0; x < count; ++x) {
        if (z < depth[x]) {
            depth[x] = z;
            // The mask replaces a bounds test: the map wraps as one linear array.
            frame[x] = run.map[texelIndex24(u, v)];
        }
        z = wrapAdd(z, run.depth.step);
        u = wrapAdd(u, run.u.step);
        v = wrapAdd(v, run.v.step);
    }
}

// texturedSpan with the vector loops of target.lanes (Vector) or with the scalar twin alone, for
// the triangles that triangleMayVectorise turns away.
template <bool Vector>
void drawTexturedSpan(int y, const TexturedSpanEnd& endA, const TexturedSpanEnd& endB, const std::uint32_t* map,
                      int top, int bottom, FrameTarget& target) {
    const TexturedSpanEnd* left = &endA;
    const TexturedSpanEnd* right = &endB;
    SpanRange range;
    if (!prepareSpan(y, left, right, SpanWindow{top, bottom, 0, target.width}, range)) return;
    const TexturedSpanEnd& a = *left;
    const TexturedSpanEnd& b = *right;
    const int n = range.length, k = range.clipped;
    const std::int32_t uStep = (b.u - a.u) / n;
    const std::int32_t vStep = (b.v - a.v) / n;
    const std::int32_t depthStep = (b.depth - a.depth) / n;
    const TexturedRun run{{wrapAdd(a.depth, wrapMultiply(depthStep, k)), depthStep},
                          {wrapAdd(a.u, wrapMultiply(uStep, k)), uStep},
                          {wrapAdd(a.v, wrapMultiply(vStep, k)), vStep},
                          map};
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * target.width + range.left;
    const int count = range.right - range.left;
    if (Vector && vectorSpan(target.lanes, count, kTexturedVectorWidths))
        texturedPixels(target.lanes, run, count, target.depth + at, target.frame + at);
    else
        texturedPixelsScalar(run, count, target.depth + at, target.frame + at);
}

}  // namespace
}  // namespace ostrevan

// The walk for the AVX-512 lanes: everything up to the matching end is compiled for AVX-512 and
// runs only where bestSpanLanes found it. The three running values of a side (u, v, depth) are one
// register, and a span forms its steps and start in registers too; its pixels take masked lanes at
// any width, touching only the span's own depth and frame words.
#include "raster/avx512_begin.inc"

namespace ostrevan {
namespace {
namespace avx512 {

#include "raster/masked_pixels.inc"

// Walks a triangle sorted by row as walkTriangle does and draws each span as texturedSpan does.
[[gnu::noinline, gnu::flatten]] void walkTexturedTriangle(const SkeletonVertex<TexturedAttributes::Vertex> v[3],
                                                          const std::uint32_t* map, int top, int bottom,
                                                          FrameTarget& target) {
    const int width = target.width;
    walkTriangle<8, FixedLanes<3>>(v, top, bottom, [&](int y, int xA, const FixedLanes<3>::Side& sA, int xB,
                                                       const FixedLanes<3>::Side& sB) {
        if (xA == xB) return;
        __m128i a = sA.a, b = sB.a;
        if (xA > xB) {
            std::swap(xA, xB);
            std::swap(a, b);
        }
        if (xA >= width || xB <= 0) return;
        const int clipped = xA < 0 ? -xA : 0;
        const __m128i step = quotients(_mm_sub_epi32(b, a), xB - xA);
        const __m128i start = _mm_add_epi32(a, _mm_mullo_epi32(step, _mm_set1_epi32(clipped)));
        const int left = xA + clipped, count = std::min(xB, width) - left;
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * width + left;
        texturedLanes(start, step, count, map, target.depth + at, target.frame + at);
    });
}

}  // namespace avx512
}  // namespace
}  // namespace ostrevan

#include "raster/avx512_end.inc"

namespace ostrevan {

void texturedSpan(int y, const TexturedSpanEnd& a, const TexturedSpanEnd& b, const std::uint32_t* map, int top,
                  int bottom, FrameTarget& target) {
    drawTexturedSpan<true>(y, a, b, map, top, bottom, target);
}

void fillTexturedTriangle(const TexturedVertex vertices[3], const std::uint32_t* map, int top, int bottom,
                          FrameTarget& target) {
    SkeletonVertex<TexturedAttributes::Vertex> v[3];
    for (int i = 0; i < 3; ++i) {
        const TexturedVertex& c = vertices[i];
        v[i] = {c.point.x, c.point.y, {{c.uv.u, c.uv.v, c.depth16}}};
    }
    sortByRow(v);
    if (rowsMissBand(v, top, bottom)) return;
    for (int i = 0; i < 3; ++i)
        if (!inMap({v[i].attributes.a[0], v[i].attributes.a[1]})) return;
    if (target.lanes == SpanLanes::avx512 && triangleMayVectorise(target.lanes, v[0].x, v[1].x, v[2].x,
                                                                  kTexturedVectorWidths)) {
        avx512::walkTexturedTriangle(v, map, top, bottom, target);
        return;
    }
    walkTriangleForLanes<8, TexturedAttributes>(
        v, top, bottom, target.lanes, kTexturedVectorWidths,
        [&](auto vector, int y, int xA, const TexturedAttributes::Side& sA, int xB, const TexturedAttributes::Side& sB) {
            drawTexturedSpan<decltype(vector)::value>(y, {xA, sA.a[0], sA.a[1], sA.a[2]},
                                                      {xB, sB.a[0], sB.a[1], sB.a[2]}, map, top, bottom, target);
        });
}

}  // namespace ostrevan
