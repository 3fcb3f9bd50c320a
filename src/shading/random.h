#pragma once
// The one pseudo-random generator: a 16-bit seed stepped by add-and-rotate.
#include <cstdint>

namespace ostrevan {

struct RandomGenerator {
    std::uint16_t seed = 0;
};

// Starts a new sequence; callers pass the low 16 bits of the time-stamp counter.
inline void seedRandom(RandomGenerator& random, std::uint16_t seed) { random.seed = seed; }

// Steps the seed (add 0x9248, rotate right by 3) and returns min + high 16 bits of
// ((max - min) mod 65536) * seed, wrapped to 16 bits and sign-extended. For max > min with
// max - min < 32768 this lies in min .. max - 1.
std::int16_t randomInRange(RandomGenerator& random, int min, int max);

}  // namespace ostrevan
