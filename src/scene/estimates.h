#pragma once
// The processor's fast estimates. Every caller uses these two so that results match bit for bit.
#include <xmmintrin.h>

namespace ostrevan {

// rsqrtss: 1/sqrt(x) with relative error at most 1.5 * 2^-12.
inline float rsqrtEstimate(float x) { return _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(x))); }

// rcpss: 1/x with relative error at most 1.5 * 2^-12.
inline float rcpEstimate(float x) { return _mm_cvtss_f32(_mm_rcp_ss(_mm_set_ss(x))); }

inline __m128 rsqrtEstimate4(__m128 x) { return _mm_rsqrt_ps(x); }

}  // namespace ostrevan
