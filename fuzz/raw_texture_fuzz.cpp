// Any bytes through the raw texture converter: inputs shorter than one image must leave the
// texture untouched, longer ones must convert without reading past the end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "texture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ostrevan;
    static FuzzTexture fuzz;
    fuzz.reset();
    const bool loaded = rawTextureFromBytes(data, size, *fuzz.texture);
    if (loaded != (size >= kRawTextureBytes)) std::abort();
    if (!loaded && !fuzz.unchanged()) std::abort();
    if (loaded) {
        const std::size_t last = kRawTextureBytes - 3;
        const std::uint32_t expected = std::uint32_t{data[last]} | std::uint32_t{data[last + 1]} << 8 |
                                       std::uint32_t{data[last + 2]} << 16;
        if (fuzz.texture->texels[kMapTexels - 1] != expected) std::abort();
    }
    return 0;
}
