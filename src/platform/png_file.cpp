#include <png.h>

#include <cstddef>
#include <vector>

#include "platform/files.h"
#include "platform/window.h"

namespace ostrevan {

bool encodePng(int width, int height, const std::uint32_t* pixels, std::vector<std::uint8_t>& encoded) {
    if (pixels == nullptr || width < 1 || height < 1 || width > kMaxClientSize ||
        height > kMaxClientSize)
        return false;
    // At most 32767 x 32767 x 3 bytes: fits in size_t on every 64-bit target.
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> rgb(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        rgb[3 * i + 0] = static_cast<std::uint8_t>(pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<std::uint8_t>(pixels[i]);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // First pass measures, second encodes; the file is written whole so a failed encode or a
    // full disk never leaves a truncated picture in place of an older one.
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    encoded.resize(size);
    const bool ok =
        png_image_write_to_memory(&image, encoded.data(), &size, 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    encoded.resize(size);
    return ok;
}

bool writePng(const std::string& path, int width, int height, const std::uint32_t* pixels) {
    std::vector<std::uint8_t> encoded;
    return encodePng(width, height, pixels, encoded) && writeWholeFile(path, encoded.data(), encoded.size());
}

}  // namespace ostrevan
