#include "shading/light_maps.h"

#include <emmintrin.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "scene/vectors.h"

namespace ostrevan {

namespace {

// The per-light constants of shadeLight in two-lane double vectors: lanes (blue, green) and
// (red, unused). A channel whose weights are all 0 gets specular 0 over a sum of 1, which
// gives the same 0 without a division by zero or a branch.
struct LightTerms {
    __m128d ambient[2], diffuse[2], specular[2], sum[2];
    int squarings;  // s = d^(2^squarings)
};

LightTerms lightTerms(const Light& light) {
    LightTerms terms;
    const LightChannels& a = light.ambient;
    const LightChannels& d = light.diffuse;
    const LightChannels& s = light.specular;
    const double sums[3] = {static_cast<double>(d.blue) + a.blue + s.blue,
                            static_cast<double>(d.green) + a.green + s.green,
                            static_cast<double>(d.red) + a.red + s.red};
    const double specular[3] = {sums[0] == 0.0 ? 0.0 : s.blue, sums[1] == 0.0 ? 0.0 : s.green,
                                sums[2] == 0.0 ? 0.0 : s.red};
    // _mm_set_pd takes the high lane first.
    terms.ambient[0] = _mm_set_pd(a.green, a.blue);
    terms.ambient[1] = _mm_set_pd(0.0, a.red);
    terms.diffuse[0] = _mm_set_pd(d.green, d.blue);
    terms.diffuse[1] = _mm_set_pd(0.0, d.red);
    terms.specular[0] = _mm_set_pd(specular[1], specular[0]);
    terms.specular[1] = _mm_set_pd(0.0, specular[2]);
    terms.sum[0] = _mm_set_pd(sums[1] == 0.0 ? 1.0 : sums[1], sums[0] == 0.0 ? 1.0 : sums[0]);
    terms.sum[1] = _mm_set_pd(1.0, sums[2] == 0.0 ? 1.0 : sums[2]);
    terms.squarings = light.selector == 255 ? 6 : 3;
    return terms;
}

// (A + D d + S s) S / (D + A + S) in double, in that order of operations, for two channels.
inline __m128d channelValues(const LightTerms& t, int half, __m128d d, __m128d s) {
    const __m128d sum = _mm_add_pd(_mm_add_pd(t.ambient[half], _mm_mul_pd(t.diffuse[half], d)),
                                   _mm_mul_pd(t.specular[half], s));
    return _mm_div_pd(_mm_mul_pd(sum, t.specular[half]), t.sum[half]);
}

inline std::uint32_t shade(const LightTerms& terms, float d) {
    const double dd = d;
    double s = dd;
    for (int i = 0; i < terms.squarings; ++i) s *= s;
    const __m128d vd = _mm_set1_pd(dd);
    const __m128d vs = _mm_set1_pd(s);
    // cvtpd2dq rounds by the current mode, nearest with ties to even, as lrint does.
    const __m128i blueGreen = _mm_cvtpd_epi32(channelValues(terms, 0, vd, vs));
    const __m128i red = _mm_cvtpd_epi32(channelValues(terms, 1, vd, vs));
    const auto blue = static_cast<std::uint32_t>(_mm_cvtsi128_si32(blueGreen));
    const auto green = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(blueGreen, 4)));
    const auto redValue = static_cast<std::uint32_t>(_mm_cvtsi128_si32(red));
    return (blue & 0xffu) | (green & 0xffu) << 8 | (redValue & 0xffu) << 16;
}

// Per channel maximum of two colours: an unsigned maximum of each byte.
inline std::uint32_t channelMax(std::uint32_t a, std::uint32_t b) {
    const __m128i m = _mm_max_epu8(_mm_cvtsi32_si128(static_cast<int>(a)),
                                   _mm_cvtsi32_si128(static_cast<int>(b)));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(m));
}

constexpr int kSpotReach = 256;            // offsets -256..256 are inside a spot's square
constexpr int kSpotSide = kSpotReach + 1;  // |offset| 0..256
constexpr float kFalloff = 1.05f;          // 1.0499999523162842

}  // namespace

std::uint32_t shadeLight(const Light& light, float d) { return shade(lightTerms(light), d); }

void buildShadeMap(std::span<const Light, kLightCount> lights, ShadeMap& map) {
    LightTerms terms[kLightCount];
    Vec3 directions[kLightCount];
    for (int l = 0; l < kLightCount; ++l) {
        terms[l] = lightTerms(lights[l]);
        directions[l] = {lights[l].x, lights[l].y, lights[l].z};
    }
    for (int row = 0; row < kMapSize; ++row) {
        const float ny = static_cast<float>(row - 256) / 256.0f;
        for (int column = 0; column < kMapSize; ++column) {
            const float nx = static_cast<float>(column - 256) / 256.0f;
            // Outside the unit circle the absolute value keeps the root real.
            const Vec3 n{nx, ny, -std::sqrt(std::fabs(nx * nx + ny * ny - 1.0f))};
            std::uint32_t colour = 0;
            for (int l = 0; l < kLightCount; ++l) {
                const float d = vec3Dot(directions[l], n);
                if (d > 0.0f && d < 1.0f) colour = channelMax(colour, shade(terms[l], d));
            }
            map.texels[row * kMapSize + column] = colour;
        }
    }
}

void buildEnvironmentMap(std::span<const Light, kLightCount> lights, EnvironmentMap& map) {
    for (std::uint32_t& texel : map.texels) texel = 0;
    // A spot's colour depends only on px^2 + py^2, so each light's colours are evaluated once per
    // pair (|px|, |py|) and looked up per texel, instead of once per texel.
    std::vector<std::uint32_t> spot(kSpotSide * kSpotSide);
    int pxOfColumn[kMapSize], pyOfRow[kMapSize];
    for (const Light& light : lights) {
        const LightTerms terms = lightTerms(light);
        for (int a = 0; a < kSpotSide; ++a) {
            for (int b = a; b < kSpotSide; ++b) {
                const float radius = std::sqrt(static_cast<float>(a * a + b * b));
                float t = (256.0f - radius) * kFalloff / 256.0f;
                t = t >= 1.0f ? 1.0f : (t <= 0.0f ? 0.0f : t);
                spot[a * kSpotSide + b] = spot[b * kSpotSide + a] = shade(terms, t);
            }
        }
        // px depends on the column only and py on the row only; both rounded once, ties to even.
        for (int i = 0; i < kMapSize; ++i) {
            const float coordinate = static_cast<float>(i - 256);
            pxOfColumn[i] = static_cast<int>(std::lrint(coordinate - 256.0f * light.x));
            pyOfRow[i] = static_cast<int>(std::lrint(coordinate - 256.0f * light.y));
        }
        for (int row = 0; row < kMapSize; ++row) {
            const int py = pyOfRow[row];
            if (py < -kSpotReach || py > kSpotReach) continue;
            const std::uint32_t* spotRow = spot.data() + std::abs(py) * kSpotSide;
            std::uint32_t* texels = map.texels + row * kMapSize;
            for (int column = 0; column < kMapSize; ++column) {
                const int px = pxOfColumn[column];
                if (px < -kSpotReach || px > kSpotReach) continue;
                texels[column] = channelMax(texels[column], spotRow[std::abs(px)]);
            }
        }
    }
    for (std::uint32_t& texel : map.texels) texel |= 0xff000000u;
}

}  // namespace ostrevan
