#include "raster/phong.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdint>

#include "raster/skeleton.h"
#include "raster/span_pixels.h"
#include "scene/estimates.h"

// Fixed point here is 22.10 (value * 1024) for the edge x positions; depths and normals are floats.
namespace ostrevan {
namespace {

constexpr int kXFrac = 10;

// The normal x, y, z in lanes 0-2 and the depth in lane 3 of one register (the normal's fourth
// lane is 0): each lane steps by its own single-precision rule, so one division forms the steps
// of all four and one addition advances them.
struct NormalDepth {
    __m128 lanes;
};

inline NormalDepth packNormalDepth(__m128 normal, float depth) {
    const __m128 depthLane = _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1));
    return {_mm_or_ps(_mm_andnot_ps(depthLane, normal), _mm_and_ps(depthLane, _mm_set1_ps(depth)))};
}

struct PhongAttributes {
    using Vertex = NormalDepth;
    using Side = NormalDepth;
    static Side start(const Vertex& v) { return v; }
    static Side step(const Vertex& from, const Vertex& to, int dy) {
        return {_mm_div_ps(_mm_sub_ps(to.lanes, from.lanes), _mm_set1_ps(static_cast<float>(dy)))};
    }
    static Side zero() { return {_mm_setzero_ps()}; }
    static void advance(Side& side, const Side& step) { side.lanes = _mm_add_ps(side.lanes, step.lanes); }
};

// One end of a span as the walk hands it over: x in whole pixels and the packed normal and depth.
struct PackedSpanEnd {
    int x;
    NormalDepth values;
};

template <int Lane>
inline __m128 broadcast(__m128 v) {
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(Lane, Lane, Lane, Lane));
}

template <int Index>
inline __m128 lightTerm(__m128 d, __m128 d8, const PhongLights& lights, __m128 accumulator) {
    const __m128 value = _mm_add_ps(_mm_mul_ps(broadcast<Index>(d), lights.diffuse[Index]),
                                    _mm_mul_ps(broadcast<Index>(d8), lights.specular[Index]));
    // Operand order makes a NaN lane (from a zero normal) add nothing instead of white:
    // min passes the NaN on, max then keeps the accumulator.
    const __m128 c = _mm_min_ps(_mm_set1_ps(255.0f), value);
    return _mm_max_ps(c, accumulator);
}

// The lit colour of one pixel with the interpolated normal n (fourth lane 0).
inline std::uint32_t shadePixel(__m128 n, const PhongLights& lights) {
    // n . n summed as (x*x + y*y) + z*z, as vec3Normalize does; the fourth lane adds 0.
    const __m128 squares = _mm_mul_ps(n, n);
    __m128 sum = _mm_hadd_ps(squares, squares);
    sum = _mm_hadd_ps(sum, sum);
    const __m128 m = _mm_mul_ps(n, rsqrtEstimate4(sum));
    // The three cosines at once, lane i for light i + 1.
    const __m128 d = _mm_add_ps(_mm_add_ps(_mm_mul_ps(lights.directionX, broadcast<0>(m)),
                                           _mm_mul_ps(lights.directionY, broadcast<1>(m))),
                                _mm_mul_ps(lights.directionZ, broadcast<2>(m)));
    const __m128 d2 = _mm_mul_ps(d, d);
    const __m128 d4 = _mm_mul_ps(d2, d2);
    const __m128 d8 = _mm_mul_ps(d4, d4);
    __m128 accumulator = _mm_setzero_ps();
    accumulator = lightTerm<0>(d, d8, lights, accumulator);
    accumulator = lightTerm<1>(d, d8, lights, accumulator);
    accumulator = lightTerm<2>(d, d8, lights, accumulator);
    // Round to nearest even, then the saturating packs clamp each lane to 0..255.
    __m128i c = _mm_cvtps_epi32(accumulator);
    c = _mm_packs_epi32(c, c);
    c = _mm_packus_epi16(c, c);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(c));
}

// The scalar twin of the vector pixel loop: one pixel per step, the lanes holding lights or
// channels. The normal (lanes 0-2 of the run) and the depth (lane 3) advance by single-precision
// additions, whether a pixel is drawn or not.
void phongPixelsScalar(PhongRun run, int count, float* depth, std::uint32_t* frame) {
    const PhongLights& lights = *run.lights;
    const __m128 normalLanes = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    __m128 normal = _mm_and_ps(run.start, normalLanes);
    const __m128 normalStep = _mm_and_ps(run.step, normalLanes);
    float z = _mm_cvtss_f32(broadcast<3>(run.start));
    const float depthStep = _mm_cvtss_f32(broadcast<3>(run.step));
    for (int x = 0; x < count; ++x) {
        if (z < depth[x]) {
            depth[x] = z;
            frame[x] = shadePixel(normal, lights);
        }
        z += depthStep;
        normal = _mm_add_ps(normal, normalStep);
    }
}

}  // namespace

inline __m128 channels(const LightChannels& c) {
    return _mm_setr_ps(static_cast<std::uint16_t>(c.blue), static_cast<std::uint16_t>(c.green),
                       static_cast<std::uint16_t>(c.red), static_cast<std::uint16_t>(c.fourth));
}

PhongLights makePhongLights(const Light lights[kLightCount]) {
    PhongLights out;
    out.directionX = _mm_setr_ps(lights[0].x, lights[1].x, lights[2].x, 0.0f);
    out.directionY = _mm_setr_ps(lights[0].y, lights[1].y, lights[2].y, 0.0f);
    out.directionZ = _mm_setr_ps(lights[0].z, lights[1].z, lights[2].z, 0.0f);
    out.fourthLit = false;
    const auto splat = [](PhongSplat& s, float v) {
        for (float& lane : s.v) lane = v;
    };
    const auto splatChannels = [&](PhongSplat s[4], __m128 c) {
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, c);
        for (int k = 0; k < 4; ++k) splat(s[k], lanes[k]);
    };
    for (int i = 0; i < kLightCount; ++i) {
        out.diffuse[i] = channels(lights[i].diffuse);
        out.specular[i] = channels(lights[i].specular);
        splat(out.directionSplat[i][0], lights[i].x);
        splat(out.directionSplat[i][1], lights[i].y);
        splat(out.directionSplat[i][2], lights[i].z);
        splatChannels(out.diffuseSplat[i], out.diffuse[i]);
        splatChannels(out.specularSplat[i], out.specular[i]);
        out.fourthLit = out.fourthLit || lights[i].diffuse.fourth != 0 || lights[i].specular.fourth != 0;
    }
    return out;
}

namespace {

// phongSpan with the ends packed, with vector(run, count, depth, frame) drawing a span that
// phongVectorSpan sends to the vector loops.
template <class Vector>
[[gnu::always_inline]] inline void packedSpan(int y, const PackedSpanEnd& endA, const PackedSpanEnd& endB,
                                              const Band& band, const PhongLights& lights, FrameTarget& target,
                                              const Vector& vector) {
    const PackedSpanEnd* left = &endA;
    const PackedSpanEnd* right = &endB;
    SpanRange range;
    if (!prepareSpan(y, left, right, SpanWindow{band.top, band.bottom, band.left, band.right}, range)) return;
    const __m128 a = left->values.lanes, b = right->values.lanes;
    const __m128 step = _mm_div_ps(_mm_sub_ps(b, a), _mm_set1_ps(static_cast<float>(range.length)));
    __m128 start = a;
    if (range.clipped > 0) start = _mm_add_ps(_mm_mul_ps(step, _mm_set1_ps(static_cast<float>(range.clipped))), start);
    const PhongRun run{start, step, &lights};
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * target.width + range.left;
    const int count = range.right - range.left;
    if (phongVectorSpan(target.lanes, count))
        vector(run, count, target.depthFloat + at, target.frame + at);
    else
        phongPixelsScalar(run, count, target.depthFloat + at, target.frame + at);
}

// packedSpan with the vector loops of target.lanes.
void packedSpan(int y, const PackedSpanEnd& endA, const PackedSpanEnd& endB, const Band& band,
                const PhongLights& lights, FrameTarget& target) {
    packedSpan(y, endA, endB, band, lights, target,
               [&](const PhongRun& run, int count, float* depth, std::uint32_t* frame) {
                   phongPixels(target.lanes, run, count, depth, frame);
               });
}

}  // namespace
}  // namespace ostrevan

// The walk for the AVX-512 lanes: everything up to the matching end is compiled for AVX-512 and
// runs only where bestSpanLanes found it. The walk, the span set-up and the pixel loop are one
// function, so the sides and the span's values stay in registers across the spans.
#include "raster/avx512_begin.inc"

namespace ostrevan {
namespace {
namespace avx512 {

#include "raster/phong_pixels.inc"

// Walks a triangle sorted by row as walkTriangle does and draws each span as phongSpan does.
[[gnu::noinline, gnu::flatten]] void walkPhongTriangle(const SkeletonVertex<NormalDepth> v[3], const Band& band,
                                                       const PhongLights& lights, FrameTarget& target) {
    walkTriangle<kXFrac, PhongAttributes>(v, band.top, band.bottom, [&](int y, int xA, NormalDepth sA, int xB,
                                                                        NormalDepth sB) {
        packedSpan(y, {xA, sA}, {xB, sB}, band, lights, target, phongPixels);
    });
}

}  // namespace avx512
}  // namespace
}  // namespace ostrevan

#include "raster/avx512_end.inc"

namespace ostrevan {

void phongSpan(int y, const PhongSpanEnd& a, const PhongSpanEnd& b, const Band& band, const PhongLights& lights,
               FrameTarget& target) {
    packedSpan(y, {a.x, packNormalDepth(a.normal, a.depth)}, {b.x, packNormalDepth(b.normal, b.depth)}, band, lights,
               target);
}

void fillPhongTriangle(const PhongVertex vertices[3], const Band& band, const PhongLights& lights,
                       FrameTarget& target) {
    SkeletonVertex<NormalDepth> v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = {vertices[i].point.x, vertices[i].point.y, packNormalDepth(vertices[i].normal, vertices[i].depth)};
    sortByRow(v);
    // The walk draws only columns min x .. max x - 1 of the rows y0 .. y2 - 1.
    const int minX = std::min({v[0].x, v[1].x, v[2].x}), maxX = std::max({v[0].x, v[1].x, v[2].x});
    if (rowsMissBand(v, band.top, band.bottom) || minX >= band.right || maxX <= band.left) return;
    if (target.lanes == SpanLanes::avx512) {
        avx512::walkPhongTriangle(v, band, lights, target);
        return;
    }
    walkTriangle<kXFrac, PhongAttributes>(v, band.top, band.bottom, [&](int y, int xA, NormalDepth sA, int xB, NormalDepth sB) {
        packedSpan(y, {xA, sA}, {xB, sB}, band, lights, target);
    });
}

}  // namespace ostrevan
