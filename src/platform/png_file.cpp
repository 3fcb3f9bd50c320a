#include <png.h>

#include <cstddef>
#include <new>
#include <vector>

#include "platform/files.h"
#include "platform/window.h"

namespace ostrevan {

namespace {

// Encodes `pixels` in the image's format, with libpng's fast compression when `fast`: once, into
// room for libpng's bound on the encoded size (measuring first would compress twice), and again
// into room of the size it then asks for should the bound fall short.
bool encodeImage(int width, int height, png_uint_32 format, bool fast, const void* pixels,
                 std::vector<std::uint8_t>& encoded) {
    const auto encodeInto = [&](png_alloc_size_t room, png_alloc_size_t& size) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(width);
        image.height = static_cast<png_uint_32>(height);
        image.format = format;
        if (fast) image.flags |= PNG_IMAGE_FLAG_FAST;
        if (room == 0) room = PNG_IMAGE_PNG_SIZE_MAX(image);
        encoded.resize(room);
        size = room;
        const bool ok = png_image_write_to_memory(&image, encoded.data(), &size, 0, pixels, 0, nullptr) != 0;
        png_image_free(&image);
        return ok;
    };
    png_alloc_size_t size = 0;
    bool ok = encodeInto(0, size);
    if (!ok && size > encoded.size()) ok = encodeInto(size, size);
    encoded.resize(ok ? size : 0);
    return ok;
}

bool sizeFits(int width, int height) {
    return width >= 1 && height >= 1 && width <= kMaxClientSize && height <= kMaxClientSize;
}

}  // namespace

bool encodePng(int width, int height, const std::uint8_t* rgba, bool alpha, std::vector<std::uint8_t>& encoded) {
    if (rgba == nullptr || !sizeFits(width, height)) return false;
    if (alpha) return encodeImage(width, height, PNG_FORMAT_RGBA, true, rgba, encoded);
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> rgb(count * 3);
    for (std::size_t i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) rgb[3 * i + c] = rgba[4 * i + c];
    return encodeImage(width, height, PNG_FORMAT_RGB, true, rgb.data(), encoded);
}

namespace {

// writePng's work; throws std::bad_alloc when the memory for the picture's bytes is refused.
bool encodeAndWrite(const std::string& path, int width, int height, const std::uint32_t* pixels,
                    std::string* reason) {
    const auto failed = [reason](const char* why) {
        if (reason) *reason = why;
        return false;
    };
    if (pixels == nullptr || !sizeFits(width, height)) return failed("no picture to write");
    // At most 32767 x 32767 x 3 bytes: fits in size_t on every 64-bit target.
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    std::vector<std::uint8_t> rgb(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        rgb[3 * i + 0] = static_cast<std::uint8_t>(pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<std::uint8_t>(pixels[i]);
    }
    // The file is written whole so a failed encode or a full disk never leaves a truncated
    // picture in place of an older one.
    std::vector<std::uint8_t> encoded;
    if (!encodeImage(width, height, PNG_FORMAT_RGB, false, rgb.data(), encoded))
        return failed("the picture could not be encoded");
    return writeWholeFile(path, encoded.data(), encoded.size(), reason);
}

}  // namespace

bool writePng(const std::string& path, int width, int height, const std::uint32_t* pixels,
              std::string* reason) {
    try {
        return encodeAndWrite(path, width, height, pixels, reason);
    } catch (const std::bad_alloc&) {
        if (reason) *reason = "not enough memory to write the picture";
        return false;
    }
}

}  // namespace ostrevan
