#pragma once
// The three lights: their start values, normalisation and the random redraw of "ran. light".
#include <array>
#include <cstdint>
#include <span>

#include "shading/light.h"
#include "shading/random.h"

namespace ostrevan {

// The start-up lights 1, 2, 3 with their directions not yet normalised.
std::array<Light, kLightCount> defaultLights();

// Normalises each light's direction with vec3Normalize, in light order. A direction of
// (0, 0, 0), which "ran. light" can draw, is first replaced by (0, 0, -1) so that the light
// stays finite and shines along the view axis.
void normalizeLights(std::span<Light, kLightCount> lights);

// Seeds `random` with `seed`, then draws for each light in order: x, y (each (r - 400) / 400,
// r in 0..799), z (-r / 500, r in 0..999), specular blue, green, red, fourth (220..254),
// diffuse blue, green, red (100 .. specular - 1), ambient blue, green, red (1 .. diffuse - 1).
// Selectors and the fourth diffuse and ambient weights are left as they are. Directions are
// left unnormalised.
void randomizeLights(std::span<Light, kLightCount> lights, RandomGenerator& random,
                     std::uint16_t seed);

}  // namespace ostrevan
