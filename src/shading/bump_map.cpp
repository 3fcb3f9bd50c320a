#include "shading/bump_map.h"

namespace ostrevan {

namespace {

constexpr int kMask = kMapTexels - 1;  // the texel count is a power of two

// One smoothing step at index i with every neighbour index wrapped.
inline void smoothWrapped(std::uint8_t* h, int i) {
    const unsigned sum = h[(i - 1) & kMask] + h[(i + 1) & kMask] + h[(i - kMapSize) & kMask] +
                         h[(i + kMapSize) & kMask];
    h[i] = static_cast<std::uint8_t>(sum / 4);
}

}  // namespace

void smoothBumpMap(BumpMap& bumps) {
    std::uint8_t* h = bumps.heights;
    for (int pass = 0; pass < 4; ++pass) {
        // Only the first and last rows have neighbours that wrap; the rows between use plain
        // offsets, in the same index order so that lower neighbours are already new.
        for (int i = 0; i < kMapSize; ++i) smoothWrapped(h, i);
        // The left neighbour is the value just written: keeping it in a register spares the
        // store-to-load round trip on the one dependency chain of the pass.
        unsigned left = h[kMapSize - 1];
        for (int i = kMapSize; i < kMapTexels - kMapSize; ++i) {
            left = (left + h[i + 1] + h[i - kMapSize] + h[i + kMapSize]) / 4;
            h[i] = static_cast<std::uint8_t>(left);
        }
        for (int i = kMapTexels - kMapSize; i < kMapTexels; ++i) smoothWrapped(h, i);
    }
}

void buildBumpMap(BumpSource source, const TextureMap& texture, RandomGenerator& random,
                  BumpMap& bumps) {
    if (source == BumpSource::Random) {
        for (std::uint8_t& height : bumps.heights) {
            height = static_cast<std::uint8_t>(randomInRange(random, 0, 255));
        }
    } else {
        for (int i = 0; i < kMapTexels; ++i) {
            const std::uint32_t texel = texture.texels[i];
            const unsigned sum = (texel & 0xffu) + ((texel >> 8) & 0xffu) + ((texel >> 16) & 0xffu);
            bumps.heights[i] = static_cast<std::uint8_t>(sum / 3);
        }
    }
    smoothBumpMap(bumps);
}

}  // namespace ostrevan
