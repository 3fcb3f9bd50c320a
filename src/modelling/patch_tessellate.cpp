#include "modelling/patch_tessellate.h"

#include <pmmintrin.h>

#include "scene/estimates.h"

namespace ostrevan {

namespace {

// ((a0 + a1) + (a2 + a3)) of each of the four rows' products, as one vector r0..r3. The
// horizontal adds pair the lanes exactly in that grouping.
inline __m128 rowSums(__m128 p0, __m128 p1, __m128 p2, __m128 p3) {
    return _mm_hadd_ps(_mm_hadd_ps(p0, p1), _mm_hadd_ps(p2, p3));
}

// (a0 + a1) + (a2 + a3) of one vector, in lane 0.
inline float weightedSum(__m128 products) {
    const __m128 pairs = _mm_hadd_ps(products, products);
    return _mm_cvtss_f32(_mm_hadd_ps(pairs, pairs));
}

}  // namespace

TessellationResult tessellatePatch(const Vec3 points[16], Vec3* vertexOut, Triangle* triangleOut) {
    // Row i of each coordinate as one vector: lanes are the columns j = 0..3.
    __m128 cx[4], cy[4], cz[4];
    for (int i = 0; i < 4; ++i) {
        const Vec3* row = points + 4 * i;
        cx[i] = _mm_setr_ps(row[0].x, row[1].x, row[2].x, row[3].x);
        cy[i] = _mm_setr_ps(row[0].y, row[1].y, row[2].y, row[3].y);
        cz[i] = _mm_setr_ps(row[0].z, row[1].z, row[2].z, row[3].z);
    }

    // One estimate serves both directions; where it falls short of 1/8 the last grid line
    // stops just before the patch edge and the weld tolerance decides whether seams close.
    const float step = rcpEstimate(8.0f);
    Vec3* out = vertexOut;
    float u = 0.0f;
    for (int a = 0; a < 9; ++a) {
        const float w = 1.0f - u;
        const float uu = u * u;
        const __m128 bu = _mm_setr_ps((w * w) * w, ((w * w) * 3.0f) * u, (3.0f * w) * uu, uu * u);
        const __m128 rX = rowSums(_mm_mul_ps(bu, cx[0]), _mm_mul_ps(bu, cx[1]),
                                  _mm_mul_ps(bu, cx[2]), _mm_mul_ps(bu, cx[3]));
        const __m128 rY = rowSums(_mm_mul_ps(bu, cy[0]), _mm_mul_ps(bu, cy[1]),
                                  _mm_mul_ps(bu, cy[2]), _mm_mul_ps(bu, cy[3]));
        const __m128 rZ = rowSums(_mm_mul_ps(bu, cz[0]), _mm_mul_ps(bu, cz[1]),
                                  _mm_mul_ps(bu, cz[2]), _mm_mul_ps(bu, cz[3]));
        float v = 0.0f;
        for (int b = 0; b < 9; ++b) {
            const float wv = 1.0f - v;
            const float t = (wv * v) * 3.0f;
            const __m128 bv = _mm_setr_ps((wv * wv) * wv, t * wv, t * v, (v * v) * v);
            out->x = weightedSum(_mm_mul_ps(bv, rX));
            out->y = weightedSum(_mm_mul_ps(bv, rY));
            out->z = weightedSum(_mm_mul_ps(bv, rZ));
            ++out;
            v += step;
        }
        u += step;
    }

    Triangle* tri = triangleOut;
    for (int a = 0; a < 8; ++a) {
        for (int b = 0; b < 8; ++b) {
            const auto k = static_cast<std::uint32_t>(9 * a + b);
            *tri++ = {{k, k + 9, k + 1}};
            *tri++ = {{k + 9, k + 10, k + 1}};
        }
    }
    return {81, 128, out, tri};
}

}  // namespace ostrevan
