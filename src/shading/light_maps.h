#pragma once
// The shading formula of one light and the two lookup tables built from the three lights.
#include <cstdint>
#include <span>

#include "shading/light.h"
#include "shading/maps.h"

namespace ostrevan {

// Colour of `light` at factor d (0 <= d <= 1): per channel k of blue, green, red,
// (A + D d + S s) S / (D + A + S) with s = d^8 (d^64 for selector 255), in double, rounded to
// nearest (ties to even), low 8 bits kept; 0 for a channel whose weights sum to 0.
// Returns blue | green << 8 | red << 16.
std::uint32_t shadeLight(const Light& light, float d);

// For each texel (x = column - 256, y = row - 256) forms n = (x / 256, y / 256,
// -sqrt(|nx^2 + ny^2 - 1|)) and takes per channel the maximum of shadeLight(light, d) over the
// lights with 0 < d = direction . n < 1. Top byte 0. The directions should be normalised.
void buildShadeMap(std::span<const Light, kLightCount> lights, ShadeMap& map);

// Per channel maximum of one soft spot per light, centred on (256 + 256 Lx, 256 + 256 Ly): at a
// rounded offset (px, py) within -256..256 on both axes the spot gives shadeLight(light, t),
// t = (256 - |(px, py)|) * 1.05 / 256 clamped to 0..1; outside that square nothing. Top byte
// 0xFF.
void buildEnvironmentMap(std::span<const Light, kLightCount> lights, EnvironmentMap& map);

}  // namespace ostrevan
