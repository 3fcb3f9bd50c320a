#include "shading/textures.h"

#include "platform/files.h"

namespace ostrevan {

void fillStripeTexture(TextureMap& texture) {
    for (int row = 0; row < kMapSize; ++row) {
        std::uint32_t* texels = texture.texels + row * kMapSize;
        for (int column = 0; column < kMapSize; ++column) {
            texels[column] = (column & 16) ? 0x00ff0000u : 0xffffffffu;
        }
    }
}

void fillXorTexture(TextureMap& texture) {
    for (int row = 0; row < kMapSize; ++row) {
        std::uint32_t* texels = texture.texels + row * kMapSize;
        for (int column = 0; column < kMapSize; ++column) {
            const std::uint32_t grey = static_cast<std::uint32_t>(row ^ column) & 0xffu;
            texels[column] = grey | grey << 8 | grey << 16;
        }
    }
}

void fillWhiteTexture(TextureMap& texture) {
    for (std::uint32_t& texel : texture.texels) texel = 0xffffffffu;
}

bool rawTextureFromBytes(const std::uint8_t* bytes, std::size_t size, TextureMap& texture) {
    if (bytes == nullptr || size < kRawTextureBytes) return false;
    for (int i = 0; i < kMapTexels; ++i) {
        const std::uint8_t* pixel = bytes + std::size_t{3} * i;
        texture.texels[i] = std::uint32_t{pixel[0]} | std::uint32_t{pixel[1]} << 8 |
                            std::uint32_t{pixel[2]} << 16;
    }
    return true;
}

bool loadRawTextureFile(const std::string& path, TextureMap& texture) {
    std::vector<std::uint8_t> bytes;
    return readFileStart(path, kRawTextureBytes, bytes) &&
           rawTextureFromBytes(bytes.data(), bytes.size(), texture);
}

}  // namespace ostrevan
