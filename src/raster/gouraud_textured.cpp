#include "raster/gouraud_textured.h"

#include <emmintrin.h>

#include "raster/skeleton.h"
#include "raster/span_pixels.h"
#include "raster/texel_address.h"

// Fixed point here is 24.8 (value * 256) for x and all six attributes, the colours included:
// unlike the plain Gouraud span, the colours reach the span with their fractions.
namespace ostrevan {
namespace {

// Corner attributes in this order: depth16, blue, green, red, u, v.
using GouraudTexturedAttributes = FixedAttributes<6>;

GouraudTexturedSpanEnd spanEnd(int x, const GouraudTexturedAttributes::Side& s) {
    return {x, s.a[0], s.a[1], s.a[2], s.a[3], s.a[4], s.a[5]};
}

// The scalar twin of the vector pixel loop: one pixel per step. The running colours travel in
// lanes 0-2 (blue, green, red); lane 3 stays 0, so the fourth texel byte is multiplied by 0 and
// bits 24-31 come out 0.
void gouraudTexturedPixelsScalar(GouraudTexturedRun run, int count, std::int32_t* depth,
                                 std::uint32_t* frame) {
    std::int32_t z = run.depth.start, u = run.u.start, v = run.v.start;
    __m128i shade = _mm_setr_epi32(run.blue.start, run.green.start, run.red.start, 0);
    const __m128i shadeStep = _mm_setr_epi32(run.blue.step, run.green.step, run.red.step, 0);
    const __m128i zero = _mm_setzero_si128();
    for (int x = 0; x < count; ++x) {
        if (z < depth[x]) {
            const std::uint32_t texel = run.texture->texels[texelIndex24(u, v)];
            depth[x] = z;
            // Whole shade units in four 16-bit lanes times the texel bytes: both are at most 255,
            // so the low 16 bits of the product are the whole product.
            __m128i s = _mm_srai_epi32(shade, 8);
            s = _mm_packs_epi32(s, s);
            const __m128i t = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(texel)), zero);
            __m128i p = _mm_srli_epi16(_mm_mullo_epi16(t, s), 8);
            p = _mm_packus_epi16(p, p);
            frame[x] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(p));
        }
        z = wrapAdd(z, run.depth.step);
        u = wrapAdd(u, run.u.step);
        v = wrapAdd(v, run.v.step);
        shade = _mm_add_epi32(shade, shadeStep);
    }
}

// gouraudTexturedSpan, with the vector loops (Vector) or with the scalar twin alone, for the
// triangles that triangleMayVectorise turns away.
template <bool Vector>
void drawGouraudTexturedSpan(int y, const GouraudTexturedSpanEnd& endA, const GouraudTexturedSpanEnd& endB,
                             const TextureMap& texture, int top, int bottom, FrameTarget& target) {
    const GouraudTexturedSpanEnd* left = &endA;
    const GouraudTexturedSpanEnd* right = &endB;
    SpanRange range;
    if (!prepareSpan(y, left, right, SpanWindow{top, bottom, 0, target.width}, range)) return;
    const GouraudTexturedSpanEnd& a = *left;
    const GouraudTexturedSpanEnd& b = *right;
    const int n = range.length;
    const auto clipped = [&](std::int32_t value, std::int32_t step) {
        return LinearRun{wrapAdd(value, wrapMultiply(step, range.clipped)), step};
    };
    const GouraudTexturedRun run{clipped(a.depth, (b.depth - a.depth) / n),
                                 clipped(a.blue, (b.blue - a.blue) / n),
                                 clipped(a.green, (b.green - a.green) / n),
                                 clipped(a.red, (b.red - a.red) / n),
                                 clipped(a.u, (b.u - a.u) / n),
                                 clipped(a.v, (b.v - a.v) / n),
                                 &texture};
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * target.width + range.left;
    const int count = range.right - range.left;
    if (Vector && vectorSpan(target.lanes, count, kGouraudTexturedVectorWidths))
        gouraudTexturedPixels(target.lanes, run, count, target.depth + at, target.frame + at);
    else
        gouraudTexturedPixelsScalar(run, count, target.depth + at, target.frame + at);
}

}  // namespace

void gouraudTexturedSpan(int y, const GouraudTexturedSpanEnd& a, const GouraudTexturedSpanEnd& b,
                         const TextureMap& texture, int top, int bottom, FrameTarget& target) {
    drawGouraudTexturedSpan<true>(y, a, b, texture, top, bottom, target);
}

void fillGouraudTexturedTriangle(const GouraudTexturedVertex vertices[3], const TextureMap& texture, int top,
                                 int bottom, FrameTarget& target) {
    SkeletonVertex<GouraudTexturedAttributes::Vertex> v[3];
    for (int i = 0; i < 3; ++i) {
        const GouraudTexturedVertex& c = vertices[i];
        v[i] = {c.point.x, c.point.y,
                {{c.shade.depth16, c.shade.blue, c.shade.green, c.shade.red, c.uv.u, c.uv.v}}};
    }
    sortByRow(v);
    if (rowsMissBand(v, top, bottom)) return;
    walkTriangleForLanes<8, GouraudTexturedAttributes>(
        v, top, bottom, target.lanes, kGouraudTexturedVectorWidths,
        [&](auto vector, int y, int xA, const GouraudTexturedAttributes::Side& sA, int xB,
            const GouraudTexturedAttributes::Side& sB) {
            drawGouraudTexturedSpan<decltype(vector)::value>(y, spanEnd(xA, sA), spanEnd(xB, sB), texture, top,
                                                             bottom, target);
        });
}

}  // namespace ostrevan
