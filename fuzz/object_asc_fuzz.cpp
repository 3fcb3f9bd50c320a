// Arbitrary bytes through the ASC reader, exactly as the program loads an object.
#include "object_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ostrevan::fuzzObjectImage(data, size, ostrevan::kObjectKindAsc);
    return 0;
}
