#include "raster/span_pixels.h"

#include <immintrin.h>

#include <cstdint>

#include "raster/phong.h"
#include "raster/texel_address.h"
#include "scene/estimates.h"

// Two lane types give the operations the pixel loops of span_pixels.inc need: SSE2 and SSE3 only
// (the baseline), and AVX2. Both must give the same bits for the same lanes: the integer
// operations are exact, and the float ones are the same IEEE single-precision operations (the
// estimate included) in wider registers. Byte shuffles and packs work within each 16-byte half,
// so an AVX2 register behaves as two SSE registers side by side.
namespace ostrevan {
namespace {
namespace sse {

struct L {
    static constexpr int kWidth = 4;
    using I = __m128i;
    using F = __m128;

    static I set1(std::int32_t v) { return _mm_set1_epi32(v); }
    // start + i * step in lane i, with 32-bit wrap-around: the odd lanes add step, the upper two
    // add step * 2.
    static I ramp(std::int32_t start, std::int32_t step) {
        const I odd = _mm_setr_epi32(0, -1, 0, -1), upper = _mm_setr_epi32(0, 0, -1, -1);
        return _mm_add_epi32(_mm_set1_epi32(start),
                             _mm_add_epi32(_mm_and_si128(_mm_set1_epi32(step), odd),
                                           _mm_and_si128(_mm_set1_epi32(wrapAdd(step, step)), upper)));
    }
    static I load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static void store(void* p, I v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
    static I add(I a, I b) { return _mm_add_epi32(a, b); }
    static I sub(I a, I b) { return _mm_sub_epi32(a, b); }
    static I bitAnd(I a, I b) { return _mm_and_si128(a, b); }
    static I bitOr(I a, I b) { return _mm_or_si128(a, b); }
    template <int N>
    static I shiftRightSigned(I a) { return _mm_srai_epi32(a, N); }
    template <int N>
    static I shiftRight(I a) { return _mm_srli_epi32(a, N); }
    template <int N>
    static I shiftLeft(I a) { return _mm_slli_epi32(a, N); }
    template <int N>
    static I shiftRight16(I a) { return _mm_srli_epi16(a, N); }
    template <int N>
    static I byteShiftRight(I a) { return _mm_srli_si128(a, N); }
    static I less(I a, I b) { return _mm_cmpgt_epi32(b, a); }  // signed a < b
    static I select(I mask, I fresh, I old) { return _mm_or_si128(_mm_and_si128(mask, fresh), _mm_andnot_si128(mask, old)); }
    static bool any(I mask) { return _mm_movemask_epi8(mask) != 0; }
    static I packs32(I a, I b) { return _mm_packs_epi32(a, b); }
    static I packus16(I a, I b) { return _mm_packus_epi16(a, b); }
    static I mullo16(I a, I b) { return _mm_mullo_epi16(a, b); }
    static I unpacklo8(I a, I b) { return _mm_unpacklo_epi8(a, b); }
    static I unpackhi8(I a, I b) { return _mm_unpackhi_epi8(a, b); }
    static I gather(const std::uint32_t* base, I index) {
        alignas(16) std::uint32_t i[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
        return _mm_setr_epi32(static_cast<int>(base[i[0]]), static_cast<int>(base[i[1]]),
                              static_cast<int>(base[i[2]]), static_cast<int>(base[i[3]]));
    }
    // gather for the lanes of the lower half (all four here); the upper lanes may hold anything.
    static I gatherLow(const std::uint32_t* base, I index) { return gather(base, index); }

    static F set1f(float v) { return _mm_set1_ps(v); }
    static F loadf(const float* p) { return _mm_loadu_ps(p); }
    static F addf(F a, F b) { return _mm_add_ps(a, b); }
    static F mulf(F a, F b) { return _mm_mul_ps(a, b); }
    static F minf(F a, F b) { return _mm_min_ps(a, b); }
    static F maxf(F a, F b) { return _mm_max_ps(a, b); }
    static F rsqrt(F a) { return rsqrtEstimate4(a); }
    static F toFloat(I a) { return _mm_cvtepi32_ps(a); }
    static I shiftLeftBy(I a, int n) { return _mm_sll_epi32(a, _mm_cvtsi32_si128(n)); }
    static I shiftRightBy(I a, int n) { return _mm_srl_epi32(a, _mm_cvtsi32_si128(n)); }
    static F lessf(F a, F b) { return _mm_cmplt_ps(a, b); }
    static I roundToInt(F a) { return _mm_cvtps_epi32(a); }
    static I asInt(F a) { return _mm_castps_si128(a); }
    static F asFloat(I a) { return _mm_castsi128_ps(a); }
    // Four vectors of (x, y, z, w), one per pixel, into one vector per component.
    static void transpose(const __m128 v[4], F& x, F& y, F& z, F& w) {
        __m128 r0 = v[0], r1 = v[1], r2 = v[2], r3 = v[3];
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        x = r0;
        y = r1;
        z = r2;
        w = r3;
    }
};

#include "raster/span_pixels.inc"

}  // namespace sse
}  // namespace
}  // namespace ostrevan

// Everything up to the matching end is compiled for AVX2; it runs only where bestSpanLanes found it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace ostrevan {
namespace {
namespace avx2 {

struct L {
    static constexpr int kWidth = 8;
    using I = __m256i;
    using F = __m256;

    static I set1(std::int32_t v) { return _mm256_set1_epi32(v); }
    // start + i * step in lane i; the low 32 bits of the product are the wrapped sum.
    static I ramp(std::int32_t start, std::int32_t step) {
        return _mm256_add_epi32(_mm256_set1_epi32(start),
                                _mm256_mullo_epi32(_mm256_set1_epi32(step), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    }
    static I load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
    static void store(void* p, I v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
    static I add(I a, I b) { return _mm256_add_epi32(a, b); }
    static I sub(I a, I b) { return _mm256_sub_epi32(a, b); }
    static I bitAnd(I a, I b) { return _mm256_and_si256(a, b); }
    static I bitOr(I a, I b) { return _mm256_or_si256(a, b); }
    template <int N>
    static I shiftRightSigned(I a) { return _mm256_srai_epi32(a, N); }
    template <int N>
    static I shiftRight(I a) { return _mm256_srli_epi32(a, N); }
    template <int N>
    static I shiftLeft(I a) { return _mm256_slli_epi32(a, N); }
    template <int N>
    static I shiftRight16(I a) { return _mm256_srli_epi16(a, N); }
    template <int N>
    static I byteShiftRight(I a) { return _mm256_srli_si256(a, N); }
    static I less(I a, I b) { return _mm256_cmpgt_epi32(b, a); }
    static I select(I mask, I fresh, I old) { return _mm256_blendv_epi8(old, fresh, mask); }
    static bool any(I mask) { return _mm256_movemask_epi8(mask) != 0; }
    static I packs32(I a, I b) { return _mm256_packs_epi32(a, b); }
    static I packus16(I a, I b) { return _mm256_packus_epi16(a, b); }
    static I mullo16(I a, I b) { return _mm256_mullo_epi16(a, b); }
    static I unpacklo8(I a, I b) { return _mm256_unpacklo_epi8(a, b); }
    static I unpackhi8(I a, I b) { return _mm256_unpackhi_epi8(a, b); }
    static I gather(const std::uint32_t* base, I index) {
        return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), index, 4);
    }
    // gather for lanes 0-3 alone; lanes 4-7 are 0.
    static I gatherLow(const std::uint32_t* base, I index) {
        return _mm256_zextsi128_si256(
            _mm_i32gather_epi32(reinterpret_cast<const int*>(base), _mm256_castsi256_si128(index), 4));
    }

    static F set1f(float v) { return _mm256_set1_ps(v); }
    static F loadf(const float* p) { return _mm256_loadu_ps(p); }
    static F addf(F a, F b) { return _mm256_add_ps(a, b); }
    static F mulf(F a, F b) { return _mm256_mul_ps(a, b); }
    static F minf(F a, F b) { return _mm256_min_ps(a, b); }
    static F maxf(F a, F b) { return _mm256_max_ps(a, b); }
    static F rsqrt(F a) { return _mm256_rsqrt_ps(a); }
    static F toFloat(I a) { return _mm256_cvtepi32_ps(a); }
    static I shiftLeftBy(I a, int n) { return _mm256_sll_epi32(a, _mm_cvtsi32_si128(n)); }
    static I shiftRightBy(I a, int n) { return _mm256_srl_epi32(a, _mm_cvtsi32_si128(n)); }
    static F lessf(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OS); }
    static I roundToInt(F a) { return _mm256_cvtps_epi32(a); }
    static I asInt(F a) { return _mm256_castps_si256(a); }
    static F asFloat(I a) { return _mm256_castsi256_ps(a); }
    static void transpose(const __m128 v[8], F& x, F& y, F& z, F& w) {
        __m128 a0 = v[0], a1 = v[1], a2 = v[2], a3 = v[3];
        __m128 b0 = v[4], b1 = v[5], b2 = v[6], b3 = v[7];
        _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
        _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
        x = _mm256_set_m128(b0, a0);
        y = _mm256_set_m128(b1, a1);
        z = _mm256_set_m128(b2, a2);
        w = _mm256_set_m128(b3, a3);
    }
};

#include "raster/span_pixels.inc"

}  // namespace avx2
}  // namespace
}  // namespace ostrevan

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// The Phong pixel loop in AVX-512 registers, sixteen pixels a group, and the masked Gouraud and
// textured loops: everything up to the matching end is compiled for AVX-512 and runs only where
// bestSpanLanes found it.
#include "raster/avx512_begin.inc"

namespace ostrevan {
namespace {
namespace avx512 {

#include "raster/masked_pixels.inc"

#include "raster/phong_pixels.inc"

}  // namespace avx512
}  // namespace
}  // namespace ostrevan

#include "raster/avx512_end.inc"

namespace ostrevan {

SpanLanes bestSpanLanes() {
    static const SpanLanes lanes = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl"))
            return SpanLanes::avx512;
        return __builtin_cpu_supports("avx2") ? SpanLanes::avx2 : SpanLanes::sse;
    }();
    return lanes;
}

bool spanLanesAvailable(SpanLanes lanes) { return lanes <= bestSpanLanes(); }

// Every family's vector loop needs at least one register of pixels.
static_assert(sse::kWidth == 4 && avx2::kWidth == 8, "phongVectorSpan in span_pixels.h counts on these widths");
constexpr bool fillsARegister(VectorSpanWidths w) { return w.sse >= sse::kWidth && w.avx2 >= avx2::kWidth; }
static_assert(sse::kWidth == 4 && avx2::kWidth == 8, "lookGroupWidth in span_pixels.h counts on these widths");
static_assert(fillsARegister(kGouraudVectorWidths) && fillsARegister(kGouraudTexturedVectorWidths) &&
              fillsARegister(kTexturedVectorWidths) && fillsARegister(kDoubleTexturedVectorWidths) &&
              fillsARegister(kLookVectorWidths));

// Runs the AVX2 loop for lanes avx2 and avx512, else the SSE one.
template <class Run>
void inLanes(SpanLanes lanes, void (*avx2Loop)(const Run&, int, std::int32_t*, std::uint32_t*),
             void (*sseLoop)(const Run&, int, std::int32_t*, std::uint32_t*), const Run& run, int count,
             std::int32_t* depth, std::uint32_t* frame) {
    (lanes >= SpanLanes::avx2 ? avx2Loop : sseLoop)(run, count, depth, frame);
}

void gouraudPixels(SpanLanes lanes, const GouraudRun& run, int count, std::int32_t* depth, std::uint32_t* frame) {
    if (lanes == SpanLanes::avx512) return avx512::maskedPixels(run, count, depth, frame);
    inLanes(lanes, avx2::gouraudPixels, sse::gouraudPixels, run, count, depth, frame);
}

void gouraudTexturedPixels(SpanLanes lanes, const GouraudTexturedRun& run, int count, std::int32_t* depth,
                           std::uint32_t* frame) {
    inLanes(lanes, avx2::gouraudTexturedPixels, sse::gouraudTexturedPixels, run, count, depth, frame);
}

void texturedPixels(SpanLanes lanes, const TexturedRun& run, int count, std::int32_t* depth, std::uint32_t* frame) {
    if (lanes == SpanLanes::avx512) return avx512::maskedPixels(run, count, depth, frame);
    inLanes(lanes, avx2::texturedPixels, sse::texturedPixels, run, count, depth, frame);
}

void doubleTexturedPixels(SpanLanes lanes, const DoubleTexturedRun& run, int count, std::int32_t* depth,
                          std::uint32_t* frame) {
    inLanes(lanes, avx2::doubleTexturedPixels, sse::doubleTexturedPixels, run, count, depth, frame);
}

void phongPixels(SpanLanes lanes, const PhongRun& run, int count, float* depth, std::uint32_t* frame) {
    if (lanes == SpanLanes::avx512)
        avx512::phongPixels(run, count, depth, frame);
    else if (lanes == SpanLanes::avx2 && count >= avx2::kWidth)
        avx2::phongPixels(run, count, depth, frame);
    else
        sse::phongPixels(run, count, depth, frame);
}

void lookPixelsShort(SpanLanes lanes, const LookRun& run, int first, int count, float* depth, std::uint32_t* frame) {
    const bool textured = run.texels != nullptr;
    if (lanes >= SpanLanes::avx2)
        (textured ? avx2::lookPixelsMasked<true> : avx2::lookPixelsMasked<false>)(run, first, count, depth, frame);
    else
        (textured ? sse::lookPixelsMasked<true> : sse::lookPixelsMasked<false>)(run, first, count, depth, frame);
}

void lookPixels(SpanLanes lanes, const LookRun& run, int count, float* depth, std::uint32_t* frame) {
    const bool textured = run.texels != nullptr;
    if (lanes >= SpanLanes::avx2)
        (textured ? avx2::lookPixels<true> : avx2::lookPixels<false>)(run, count, depth, frame);
    else
        (textured ? sse::lookPixels<true> : sse::lookPixels<false>)(run, count, depth, frame);
}

}  // namespace ostrevan
