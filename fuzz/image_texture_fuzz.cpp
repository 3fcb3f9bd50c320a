// Any bytes through the image texture decoder, the format taken from the signature as the
// loader does (TGA, which has none, for the rest). A refusal must give a reason and leave the
// texture untouched; an accepted image must leave every texel's top byte 0.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shading/image_texture.h"
#include "texture_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ostrevan;
    static FuzzTexture fuzz;
    fuzz.reset();
    TextureMap& texture = *fuzz.texture;
    std::string reason;
    const ImageFormat format = imageFormatOf(data, size, "tga");
    if (!imageTextureFromBytes(data, size, format, texture, reason)) {
        if (reason.empty() || !fuzz.unchanged()) std::abort();
        return 0;
    }
    for (std::uint32_t texel : texture.texels)
        if (texel >> 24 != 0) std::abort();
    return 0;
}
