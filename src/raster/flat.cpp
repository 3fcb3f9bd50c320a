/*
 * Rasterizes single-colour triangles in two forms, one testing 24.8 integer depths and one testing
 * floats. Each form sorts the corners by row, lets walkTriangle step down the sides, and passes
 * the two side values of a row to its span function. The span function orders and clips the ends
 * through prepareSpan, derives a depth step per pixel, and draws groups of four before the
 * leftovers. Both depth pointers name the same memory, so spans of the two forms over the same
 * pixels would compare bits written in the other format.
 */
#include "raster/flat.h"

#include <emmintrin.h>

#include "raster/skeleton.h"

// Fixed point here is 24.8 (value * 256) for x and for the integer depth.
namespace ostrevan {
namespace {

constexpr std::uint32_t kOpaqueTop = 0xff000000u;

using FlatAttributes = FixedAttributes<1>;  // depth16

// Edge values of the float-depth triangle: only the depth, stepped in single precision from a
// step formed in double and rounded once.
struct FloatDepthAttributes {
    using Vertex = float;
    using Side = float;
    static Side start(const Vertex& v) { return v; }
    static Side step(const Vertex& from, const Vertex& to, int dy) {
        return static_cast<float>((static_cast<double>(to) - static_cast<double>(from)) / dy);
    }
    static Side zero() { return 0.0f; }
    static void advance(Side& side, const Side& step) { side += step; }
};

// Keeps old where mask is 0 and takes fresh where it is all ones.
inline __m128i select(__m128i mask, __m128i fresh, __m128i old) {
    return _mm_or_si128(_mm_and_si128(mask, fresh), _mm_andnot_si128(mask, old));
}

}  // namespace

// The ends may come in either order. For example, ends at x = -3 with depth 1000 and x = 7 with
// depth 2000 give length 10, step 100 and 3 clipped pixels, so column 0 starts at 1300. Seven
// pixels remain: one group with depths 1300 to 1600, then three singles from 1700.
void flatSpan(int y, const FlatSpanEnd& endA, const FlatSpanEnd& endB, std::uint32_t colour, int top,
              int bottom, FrameTarget& target) {
    const FlatSpanEnd* left = &endA;
    const FlatSpanEnd* right = &endB;
    SpanRange range;
    if (!prepareSpan(y, left, right, SpanWindow{top, bottom, 0, target.width}, range)) return;
    const FlatSpanEnd& a = *left;
    const FlatSpanEnd& b = *right;
    // The divisor is the unclipped length, so clipping leaves the slope unchanged. The quotient
    // truncates toward zero.
    const std::int32_t step = (b.depth - a.depth) / range.length;
    std::int32_t z = a.depth + step * range.clipped;
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(y) * target.width;
    std::int32_t* depth = target.depth + row;
    std::uint32_t* frame = target.frame + row;
    const std::uint32_t pixel = colour | kOpaqueTop;

    const int count = range.right - range.left;
    const int groupEnd = range.left + (count & ~3);
    // Lanes hold the depths of four consecutive pixels; pixels that fail the test keep their old
    // depth and colour through the select, so there is no branch per pixel.
    __m128i zv = _mm_setr_epi32(z, z + step, z + 2 * step, z + 3 * step);
    const __m128i step4 = _mm_set1_epi32(4 * step);
    const __m128i colourv = _mm_set1_epi32(static_cast<int>(pixel));
    int x = range.left;
    for (; x < groupEnd; x += 4) {
        __m128i* depthAt = reinterpret_cast<__m128i*>(depth + x);
        __m128i* frameAt = reinterpret_cast<__m128i*>(frame + x);
        const __m128i stored = _mm_loadu_si128(depthAt);
        // The test is strict, so at equal depth the pixel already stored stays.
        const __m128i pass = _mm_cmplt_epi32(zv, stored);
        _mm_storeu_si128(depthAt, select(pass, zv, stored));
        _mm_storeu_si128(frameAt, select(pass, colourv, _mm_loadu_si128(frameAt)));
        zv = _mm_add_epi32(zv, step4);
    }
    // Lane 0 holds the depth of column groupEnd, also when no group ran, since zv began at z.
    z = _mm_cvtsi128_si32(zv);
    for (; x < range.right; ++x, z += step) {
        if (z < depth[x]) {
            depth[x] = z;
            frame[x] = pixel;
        }
    }
}

void fillFlatTriangle(const FlatVertex vertices[3], std::uint32_t colour, int top, int bottom,
                      FrameTarget& target) {
    SkeletonVertex<FlatAttributes::Vertex> v[3];
    for (int i = 0; i < 3; ++i) v[i] = {vertices[i].point.x, vertices[i].point.y, {{vertices[i].depth16}}};
    sortByRow(v);
    if (rowsMissBand(v, top, bottom)) return;
    // The band limits go to the span as well, where prepareSpan checks the row again.
    walkTriangle<8, FlatAttributes>(
        v, top, bottom, [&](int y, int xA, const FlatAttributes::Side& sA, int xB, const FlatAttributes::Side& sB) {
            flatSpan(y, FlatSpanEnd{xA, sA.a[0]}, FlatSpanEnd{xB, sB.a[0]}, colour, top, bottom, target);
        });
}

void flatSpanFloatDepth(int y, const FloatDepthSpanEnd& endA, const FloatDepthSpanEnd& endB,
                        std::uint32_t colour, FrameTarget& target) {
    const FloatDepthSpanEnd* leftEnd = &endA;
    const FloatDepthSpanEnd* rightEnd = &endB;
    SpanRange range;
    if (!prepareSpan(y, leftEnd, rightEnd, SpanWindow{0, target.height, 0, target.width}, range)) return;
    const FloatDepthSpanEnd& a = *leftEnd;
    const FloatDepthSpanEnd& b = *rightEnd;
    const float step = static_cast<float>(
        (static_cast<double>(b.depth) - static_cast<double>(a.depth)) / range.length);
    float left = a.depth;
    // One product formed in double and rounded once avoids the error that repeated
    // single-precision additions would build up.
    if (range.clipped > 0)
        left = static_cast<float>(static_cast<double>(a.depth) +
                                  static_cast<double>(step) * range.clipped);
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(y) * target.width;
    float* depth = target.depthFloat + row;
    std::uint32_t* frame = target.frame + row;
    const std::uint32_t pixel = colour | kOpaqueTop;

    const int count = range.right - range.left;
    const int groupEnd = range.left + (count & ~3);
    const __m128 stepv = _mm_set1_ps(step);
    // Each lane is offset from left by its own product and then advances by step4, so the rounding
    // of a depth depends on its place in the group. Another group width could change depths in
    // their last bits.
    __m128 zv = _mm_add_ps(_mm_set1_ps(left), _mm_mul_ps(stepv, _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f)));
    const __m128 step4 = _mm_add_ps(_mm_add_ps(stepv, stepv), _mm_add_ps(stepv, stepv));
    const __m128i colourv = _mm_set1_epi32(static_cast<int>(pixel));
    int x = range.left;
    for (; x < groupEnd; x += 4) {
        const __m128 stored = _mm_loadu_ps(depth + x);
        // An unordered compare is false, so a NaN depth on either side leaves the pixel untouched.
        const __m128 pass = _mm_cmplt_ps(zv, stored);
        _mm_storeu_ps(depth + x, _mm_or_ps(_mm_and_ps(pass, zv), _mm_andnot_ps(pass, stored)));
        __m128i* frameAt = reinterpret_cast<__m128i*>(frame + x);
        _mm_storeu_si128(frameAt, select(_mm_castps_si128(pass), colourv, _mm_loadu_si128(frameAt)));
        zv = _mm_add_ps(zv, step4);
    }
    // The last count mod 4 pixels take the first depths of the next group.
    alignas(16) float rest[4];
    // At most three entries are read. Taking them from the lanes keeps the rounding of the grouped
    // pixels, which adding step one pixel at a time might not.
    _mm_store_ps(rest, zv);
    for (int i = 0; x < range.right; ++x, ++i) {
        if (rest[i] < depth[x]) {
            depth[x] = rest[i];
            frame[x] = pixel;
        }
    }
}

void fillFlatTriangleFloatDepth(const FloatDepthVertex vertices[3], std::uint32_t colour,
                                FrameTarget& target) {
    SkeletonVertex<float> v[3];
    for (int i = 0; i < 3; ++i) v[i] = {vertices[i].point.x, vertices[i].point.y, vertices[i].depth};
    sortByRow(v);
    // This only skips work early for triangles wholly left of or above the viewport; those beyond
    // the other edges are left to the row limits and the span clipping.
    if ((v[0].x < 0 && v[1].x < 0 && v[2].x < 0) || (v[0].y < 0 && v[1].y < 0 && v[2].y < 0)) return;
    walkTriangle<8, FloatDepthAttributes>(v, 0, target.height, [&](int y, int xA, float zA, int xB, float zB) {
        flatSpanFloatDepth(y, FloatDepthSpanEnd{xA, zA}, FloatDepthSpanEnd{xB, zB}, colour, target);
    });
}

}  // namespace ostrevan
