// Arbitrary bytes through the 3DS reader, exactly as the program loads an object.
#include "object_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ostrevan::fuzzObjectImage(data, size, ostrevan::kObjectKind3ds);
    return 0;
}
