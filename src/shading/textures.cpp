#include "shading/textures.h"

#include <utility>

#include "platform/files.h"
#include "shading/image_texture.h"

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

bool loadRawTextureFile(const std::string& path, TextureMap& texture,
                        std::vector<std::uint8_t>& fileBuffer) {
    // Read aside first so that a failed or short read leaves the last good file in place.
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(path, bytes)) return false;
    if (!rawTextureFromBytes(bytes.data(), bytes.size(), texture)) return false;
    fileBuffer = std::move(bytes);
    return true;
}

bool loadTextureFile(const std::string& path, TextureMap& texture,
                     std::vector<std::uint8_t>& rawFileBuffer, std::string& reason) {
    // Enough of the start to tell the formats apart by their signatures and headers.
    constexpr std::size_t kHeadBytes = 32;
    std::vector<std::uint8_t> head;
    std::uint64_t fileSize = 0;
    if (!readFileStart(path, kHeadBytes, head, fileSize)) {
        reason = regularFileProblem(path, UINT64_MAX);
        if (reason.empty()) reason = "the file could not be read";
        return false;
    }
    const ImageFormat format = imageFormatOf(head.data(), head.size(), lowerExtension(path));
    if (format == ImageFormat::None) {
        if (fileSize < kRawTextureBytes) {
            reason = "neither an image nor a raw 512 x 512 RGB file (" + std::to_string(fileSize) +
                     " bytes, a raw file holds at least " + std::to_string(kRawTextureBytes) + ")";
            return false;
        }
        if (loadRawTextureFile(path, texture, rawFileBuffer)) return true;
        reason = "the file could not be read";
        return false;
    }
    reason = regularFileProblem(path, kMaxImageFileBytes);
    if (!reason.empty()) return false;
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(path, bytes)) {
        reason = "the file could not be read";
        return false;
    }
    return imageTextureFromBytes(bytes.data(), bytes.size(), format, texture, reason);
}

}  // namespace ostrevan
