/*
 * Fills a caller's texture with a computed pattern or with the contents of a file. For a file,
 * loadTextureFile first settles the format from the leading bytes and the name, then sends an
 * image whole to imageTextureFromBytes and anything else to the raw reader. Each step takes the
 * path and reads the file afresh, so no handle or buffer passes between them.
 */
#include "shading/textures.h"

#include "platform/files.h"
#include "shading/image_texture.h"

namespace ostrevan {

void fillStripeTexture(TextureMap& texture) {
    for (int row = 0; row < kMapSize; ++row) {
        std::uint32_t* texels = texture.texels + row * kMapSize;
        for (int column = 0; column < kMapSize; ++column) {
            // Bit 4 of the column flips every 16 texels: columns 0-15 are white, 16-31 red, 32
            // white again.
            texels[column] = (column & 16) ? 0x00ff0000u : 0xffffffffu;
        }
    }
}

void fillXorTexture(TextureMap& texture) {
    for (int row = 0; row < kMapSize; ++row) {
        std::uint32_t* texels = texture.texels + row * kMapSize;
        for (int column = 0; column < kMapSize; ++column) {
            // Row 3, column 5 gives 6, so the texel is 0x00060606; the mask makes the pattern
            // repeat every 256 texels.
            const std::uint32_t grey = static_cast<std::uint32_t>(row ^ column) & 0xffu;
            texels[column] = grey | grey << 8 | grey << 16;
        }
    }
}

void fillWhiteTexture(TextureMap& texture) {
    for (std::uint32_t& texel : texture.texels) texel = 0xffffffffu;
}

bool rawTextureFromBytes(const std::uint8_t* bytes, std::size_t size, TextureMap& texture) {
    // Checked before the first write, so a refused input leaves the texture as it was.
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

namespace {

// The image format of the file at path from its first bytes and its name; None for anything
// else, a file too short to tell included.
ImageFormat imageFormatOfFile(const std::string& path) {
    // Enough of the start to tell the formats apart: the signatures and a BMP's header size.
    constexpr std::size_t kHeadBytes = 18;
    std::vector<std::uint8_t> head;
    // A failed read also ends as None, which sends loadTextureFile to the raw reader.
    return readFileStart(path, kHeadBytes, head) ? imageFormatOf(head.data(), head.size(), lowerExtension(path))
                                                 : ImageFormat::None;
}

}  // namespace

bool isTextureFile(const std::string& path) {
    // The name is tested first, so a .raw file is accepted without being opened or measured.
    return lowerExtension(path) == "raw" || imageFormatOfFile(path) != ImageFormat::None;
}

bool loadTextureFile(const std::string& path, TextureMap& texture, std::string& reason,
                     const std::atomic<bool>* cancel) {
    // No size limit yet, because a raw file may be of any length when only its start is read.
    reason = regularFileProblem(path, UINT64_MAX);
    if (!reason.empty()) return false;
    const ImageFormat format = imageFormatOfFile(path);
    if (format == ImageFormat::None) {
        if (loadRawTextureFile(path, texture)) return true;
        reason = "neither an image nor a raw 512 x 512 RGB file (which holds at least " +
                 std::to_string(kRawTextureBytes) + " bytes)";
        return false;
    }
    // Images are read whole into memory, so the size limit applies from here: a 300 MiB raw file
    // is accepted above, a 300 MiB image is refused.
    reason = regularFileProblem(path, kMaxImageFileBytes);
    if (!reason.empty()) return false;
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(path, bytes)) {
        reason = "the file could not be read";
        return false;
    }
    // Only decoding looks at cancel; the reads before it run to their end.
    return imageTextureFromBytes(bytes.data(), bytes.size(), format, texture, reason, cancel);
}

}  // namespace ostrevan
