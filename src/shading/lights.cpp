/*
 * Produces the light values that the shading maps are built from: a fixed start set or a redraw
 * from a seed. Both leave raw directions behind, so normalizeLights has to run before a map is
 * built. Results go to the caller's array, and the generator's seed advances with each draw.
 */
#include "shading/lights.h"

#include "scene/vectors.h"

namespace ostrevan {

std::array<Light, kLightCount> defaultLights() {
    return {{
        {0.0f, 0.0f, -1.0f, {51, 71, 11, 0}, {15, 99, 17, 0}, {255, 255, 5, 0}, 5},
        {-0.5f, -0.5f, -1.0f, {1, 255, 1, 0}, {1, 1, 1, 0}, {255, 255, 255, 0}, 5},
        {0.5f, 0.5f, -1.0f, {13, 1, 1, 0}, {70, 30, 70, 0}, {25, 255, 255, 0}, 5},
    }};
}

void normalizeLights(std::span<Light, kLightCount> lights) {
    for (Light& light : lights) {
        Vec3 direction{light.x, light.y, light.z};
        // A zero vector has no length to divide by; the draws 400, 400 and 0 produce one.
        if (direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f) {
            direction.z = -1.0f;
        }
        vec3Normalize(direction);
        light.x = direction.x;
        light.y = direction.y;
        light.z = direction.z;
    }
}

namespace {

// Drawn values are below 256; only their low 8 bits are kept as the weight.
std::int16_t weight(std::int16_t drawn) { return static_cast<std::int16_t>(drawn & 0xff); }

}  // namespace

void randomizeLights(std::span<Light, kLightCount> lights, RandomGenerator& random,
                     std::uint16_t seed) {
    // With seed 0 the first draw steps it to 4681, and 800 * 4681 >> 16 = 57 gives x = (57 - 400)
    // / 400 = -0.8575.
    seedRandom(random, seed);
    for (Light& light : lights) {
        // Divisions in double, stored once as float.
        light.x = static_cast<float>((randomInRange(random, 0, 800) - 400) / 400.0);
        light.y = static_cast<float>((randomInRange(random, 0, 800) - 400) / 400.0);
        light.z = static_cast<float>(-randomInRange(random, 0, 1000) / 500.0);
        LightChannels& s = light.specular;
        s.blue = weight(randomInRange(random, 220, 255));
        s.green = weight(randomInRange(random, 220, 255));
        s.red = weight(randomInRange(random, 220, 255));
        s.fourth = weight(randomInRange(random, 220, 255));
        LightChannels& d = light.diffuse;
        // The specular weight just drawn is the exclusive upper bound, as diffuse is for ambient
        // below, so each channel keeps ambient < diffuse < specular and the order of these groups
        // matters.
        d.blue = weight(randomInRange(random, 100, s.blue));
        d.green = weight(randomInRange(random, 100, s.green));
        d.red = weight(randomInRange(random, 100, s.red));
        LightChannels& a = light.ambient;
        a.blue = weight(randomInRange(random, 1, d.blue));
        a.green = weight(randomInRange(random, 1, d.green));
        a.red = weight(randomInRange(random, 1, d.red));
    }
}

}  // namespace ostrevan
