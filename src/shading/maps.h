#pragma once
// The 512 x 512 row-major maps: texel index = row * 512 + column.
#include <cstdint>

namespace ostrevan {

inline constexpr int kMapSize = 512;
inline constexpr int kMapTexels = kMapSize * kMapSize;

// Colour for each normal direction (x = column - 256, y = row - 256); top byte 0.
struct ShadeMap {
    std::uint32_t texels[kMapTexels];
};

// A soft spot of light per light; top byte 0xFF.
struct EnvironmentMap {
    std::uint32_t texels[kMapTexels];
};

// The texture: blue, green, red and a top byte per texel.
struct TextureMap {
    std::uint32_t texels[kMapTexels];
};

// Heights, one unsigned byte per texel.
struct BumpMap {
    std::uint8_t heights[kMapTexels];
};

}  // namespace ostrevan
