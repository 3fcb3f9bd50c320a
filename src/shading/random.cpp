#include "shading/random.h"

namespace ostrevan {

std::int16_t randomInRange(RandomGenerator& random, int min, int max) {
    const std::uint16_t added = static_cast<std::uint16_t>(random.seed + 0x9248u);
    random.seed = static_cast<std::uint16_t>((added >> 3) | (added << 13));
    const std::uint32_t range = static_cast<std::uint16_t>(max - min);
    const std::uint32_t high = (range * random.seed) >> 16;
    // The sum is formed in 16 bits, so it wraps and is then sign-extended.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(min + high));
}

}  // namespace ostrevan
