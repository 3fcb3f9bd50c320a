#include "shading/light_maps.h"

#include <algorithm>
#include <cmath>

#include "scene/vectors.h"

namespace ostrevan {

namespace {

// The per-light constants of shadeLight, formed once per table instead of once per texel.
struct LightTerms {
    double ambient[3], diffuse[3], specular[3], sum[3];
    int squarings;  // s = d^(2^squarings)
};

LightTerms lightTerms(const Light& light) {
    const LightChannels* groups[3] = {&light.ambient, &light.diffuse, &light.specular};
    LightTerms terms{};
    double* fields[3] = {terms.ambient, terms.diffuse, terms.specular};
    for (int g = 0; g < 3; ++g) {
        fields[g][0] = groups[g]->blue;
        fields[g][1] = groups[g]->green;
        fields[g][2] = groups[g]->red;
    }
    for (int k = 0; k < 3; ++k) terms.sum[k] = terms.diffuse[k] + terms.ambient[k] + terms.specular[k];
    terms.squarings = light.selector == 255 ? 6 : 3;
    return terms;
}

inline std::uint32_t shade(const LightTerms& terms, float d) {
    const double dd = d;
    double s = dd;
    for (int i = 0; i < terms.squarings; ++i) s *= s;
    std::uint32_t colour = 0;
    for (int k = 0; k < 3; ++k) {
        if (terms.sum[k] == 0.0) continue;  // all three weights 0
        const double value =
            (terms.ambient[k] + terms.diffuse[k] * dd + terms.specular[k] * s) * terms.specular[k] /
            terms.sum[k];
        colour |= (static_cast<std::uint32_t>(std::lrint(value)) & 0xffu) << (8 * k);
    }
    return colour;
}

// Per channel maximum of two colours in the low three bytes.
inline std::uint32_t channelMax(std::uint32_t a, std::uint32_t b) {
    std::uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        result |= std::max((a >> shift) & 0xffu, (b >> shift) & 0xffu) << shift;
    }
    return result;
}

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
    LightTerms terms[kLightCount];
    for (int l = 0; l < kLightCount; ++l) terms[l] = lightTerms(lights[l]);
    constexpr float kFalloff = 1.05f;  // 1.0499999523162842
    for (int row = 0; row < kMapSize; ++row) {
        const float y = static_cast<float>(row - 256);
        for (int column = 0; column < kMapSize; ++column) {
            const float x = static_cast<float>(column - 256);
            std::uint32_t colour = 0;
            for (int l = 0; l < kLightCount; ++l) {
                const long px = std::lrint(x - 256.0f * lights[l].x);
                const long py = std::lrint(y - 256.0f * lights[l].y);
                if (px < -256 || px > 256 || py < -256 || py > 256) continue;
                const float radius = std::sqrt(static_cast<float>(px * px + py * py));
                float t = (256.0f - radius) * kFalloff / 256.0f;
                t = t >= 1.0f ? 1.0f : (t <= 0.0f ? 0.0f : t);
                colour = channelMax(colour, shade(terms[l], t));
            }
            map.texels[row * kMapSize + column] = colour | 0xff000000u;
        }
    }
}

}  // namespace ostrevan
