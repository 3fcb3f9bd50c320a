#pragma once
// The three fixed-direction lights.
#include <cstdint>

namespace ostrevan {

// Four signed 16-bit weights (0..255) in lane order blue, green, red, fourth.
struct LightChannels {
    std::int16_t blue, green, red, fourth;
};

struct Light {
    float x, y, z;  // direction, normalised before any table is built
    LightChannels diffuse;
    LightChannels ambient;
    LightChannels specular;  // blue, green, red are also the light's peak colour
    std::int16_t selector;   // 255 selects exponent 64, anything else 8
};

inline constexpr int kLightCount = 3;

}  // namespace ostrevan
