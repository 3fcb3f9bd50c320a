#include "shading/image_texture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/isolated.h"
#include "platform/sdl_library.h"

namespace ostrevan {

namespace {

std::uint32_t littleEndian16(const std::uint8_t* p) { return p[0] | std::uint32_t{p[1]} << 8; }
std::uint32_t bigEndian16(const std::uint8_t* p) { return std::uint32_t{p[0]} << 8 | p[1]; }
std::uint32_t littleEndian32(const std::uint8_t* p) { return littleEndian16(p) | littleEndian16(p + 2) << 16; }
std::uint32_t bigEndian32(const std::uint8_t* p) { return bigEndian16(p) << 16 | bigEndian16(p + 2); }

bool startsWith(const std::uint8_t* bytes, std::size_t size, const char* signature) {
    const std::size_t length = std::strlen(signature);
    return size >= length && std::memcmp(bytes, signature, length) == 0;
}

// The BMP info-header sizes the decoder knows (core, the Windows versions and the OS/2 one).
bool knownBmpHeaderSize(std::uint32_t headerSize) {
    for (std::uint32_t known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u})
        if (headerSize == known) return true;
    return false;
}

bool pngSize(const std::uint8_t* b, std::size_t size, std::uint32_t& w, std::uint32_t& h) {
    if (size < 24 || std::memcmp(b + 12, "IHDR", 4) != 0) return false;
    w = bigEndian32(b + 16);
    h = bigEndian32(b + 20);
    return true;
}

bool bmpSize(const std::uint8_t* b, std::size_t size, std::uint32_t& w, std::uint32_t& h) {
    if (size < 26) return false;
    if (littleEndian32(b + 14) == 12) {
        w = littleEndian16(b + 18);
        h = littleEndian16(b + 20);
        return true;
    }
    const auto width = static_cast<std::int32_t>(littleEndian32(b + 18));
    const auto height = static_cast<std::int32_t>(littleEndian32(b + 22));  // < 0: top row first
    if (width <= 0 || height == INT32_MIN) return false;
    w = static_cast<std::uint32_t>(width);
    h = static_cast<std::uint32_t>(std::abs(height));
    return true;
}

// The first image descriptor's size, after the screen descriptor, its colour table and any
// extension blocks. The logical screen must not be larger than the limit either.
bool gifSize(const std::uint8_t* b, std::size_t size, std::uint32_t& w, std::uint32_t& h) {
    if (size < 13) return false;
    if (std::uint64_t{littleEndian16(b + 6)} * littleEndian16(b + 8) > kMaxImagePixels) return false;
    std::size_t at = 13;
    if (b[10] & 0x80) at += std::size_t{3} << ((b[10] & 7) + 1);
    while (at < size) {
        if (b[at] == 0x2c) {
            if (size - at < 10) return false;
            w = littleEndian16(b + at + 5);
            h = littleEndian16(b + at + 7);
            return true;
        }
        if (b[at] != 0x21) return false;  // the trailer, or not a GIF block
        at += 2;                          // introducer and label, then data sub-blocks
        while (at < size && b[at] != 0) at += std::size_t{b[at]} + 1;
        ++at;                             // the terminating empty sub-block
    }
    return false;
}

// The first start-of-frame segment's size, walking the segments from the start of the image.
bool jpegSize(const std::uint8_t* b, std::size_t size, std::uint32_t& w, std::uint32_t& h) {
    std::size_t at = 2;
    while (size >= 4 && at <= size - 4) {
        if (b[at] != 0xff) return false;
        const std::uint8_t marker = b[at + 1];
        if (marker == 0xff) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {  // segments without a length
            at += 2;
            continue;
        }
        if (marker == 0xd9 || marker == 0xda) return false;  // the image ends or starts without a frame
        const std::uint32_t length = bigEndian16(b + at + 2);
        const bool startOfFrame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 &&
                                  marker != 0xc8 && marker != 0xcc;
        if (startOfFrame) {
            if (size - at < 9) return false;
            h = bigEndian16(b + at + 5);
            w = bigEndian16(b + at + 7);
            return true;
        }
        if (length < 2) return false;
        at += 2 + length;
    }
    return false;
}

bool tgaSize(const std::uint8_t* b, std::size_t size, std::uint32_t& w, std::uint32_t& h) {
    if (size < 18) return false;
    switch (b[2]) {
        case 1: case 2: case 3: case 9: case 10: case 11: break;
        default: return false;
    }
    w = littleEndian16(b + 12);
    h = littleEndian16(b + 14);
    return true;
}

const char* formatName(ImageFormat format) {
    switch (format) {
        case ImageFormat::Png: return "PNG";
        case ImageFormat::Jpeg: return "JPG";
        case ImageFormat::Bmp: return "BMP";
        case ImageFormat::Gif: return "GIF";
        case ImageFormat::Tga: return "TGA";
        case ImageFormat::None: break;
    }
    return "";
}

// The source pixels (and their weights) that make up each of the targetSize texels along one axis.
struct Tap {
    int source;
    double weight;
};

std::vector<std::vector<Tap>> axisTaps(int sourceSize, int targetSize) {
    std::vector<std::vector<Tap>> taps(targetSize);
    for (int i = 0; i < targetSize; ++i) {
        if (sourceSize == targetSize) {
            taps[i] = {{i, 1.0}};
        } else if (sourceSize > targetSize) {
            // Texel i covers the source span [i s / t, (i + 1) s / t): exact in double.
            const double scale = static_cast<double>(sourceSize) / targetSize;
            const double low = static_cast<double>(i) * sourceSize / targetSize;
            const double high = static_cast<double>(i + 1) * sourceSize / targetSize;
            for (int j = static_cast<int>(low); j < sourceSize && j < high; ++j) {
                const double overlap = std::min(high, j + 1.0) - std::max(low, static_cast<double>(j));
                if (overlap > 0) taps[i].push_back({j, overlap / scale});
            }
        } else {
            const double x = std::clamp((i + 0.5) * sourceSize / targetSize - 0.5, 0.0,
                                        static_cast<double>(sourceSize - 1));
            const int j = static_cast<int>(x);
            const double f = x - j;
            taps[i] = {{j, 1.0 - f}, {std::min(j + 1, sourceSize - 1), f}};
        }
    }
    return taps;
}

}  // namespace

ImageFormat imageFormatOf(const std::uint8_t* bytes, std::size_t size, const std::string& extension) {
    if (extension == "raw") return ImageFormat::None;
    if (startsWith(bytes, size, "\x89PNG\r\n\x1a\n")) return ImageFormat::Png;
    if (startsWith(bytes, size, "\xff\xd8\xff")) return ImageFormat::Jpeg;
    if (startsWith(bytes, size, "GIF87a") || startsWith(bytes, size, "GIF89a")) return ImageFormat::Gif;
    if (startsWith(bytes, size, "BM") && size >= 18 && knownBmpHeaderSize(littleEndian32(bytes + 14)))
        return ImageFormat::Bmp;
    if (extension == "tga") return ImageFormat::Tga;
    return ImageFormat::None;
}

bool imageHeaderSize(const std::uint8_t* bytes, std::size_t size, ImageFormat format, int& width,
                     int& height) {
    std::uint32_t w = 0, h = 0;
    bool ok = false;
    switch (format) {
        case ImageFormat::Png: ok = pngSize(bytes, size, w, h); break;
        case ImageFormat::Jpeg: ok = jpegSize(bytes, size, w, h); break;
        case ImageFormat::Bmp: ok = bmpSize(bytes, size, w, h); break;
        case ImageFormat::Gif: ok = gifSize(bytes, size, w, h); break;
        case ImageFormat::Tga: ok = tgaSize(bytes, size, w, h); break;
        case ImageFormat::None: break;
    }
    if (!ok || w == 0 || h == 0 || w > INT32_MAX || h > INT32_MAX) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

namespace {

// resampleToTexture for any target size: texels (targetWidth x targetHeight) get the resampled
// pixels, blue in bits 0-7, green 8-15, red 16-23.
void resampleRgb(const std::uint8_t* rgb, int width, int height, std::size_t pitch, int targetWidth,
                 int targetHeight, std::uint32_t* texels) {
    const int kRow = targetWidth * 3;  // one texel row of red, green, blue sums
    const std::vector<std::vector<Tap>> across = axisTaps(width, targetWidth), down = axisTaps(height, targetHeight);
    // The texel rows each source row feeds, with their weights: the source is read once, row by
    // row, and only the target's sums are held however large it is.
    std::vector<std::vector<Tap>> feeds(height);
    for (int y = 0; y < targetHeight; ++y)
        for (const Tap& tap : down[y]) feeds[tap.source].push_back({y, tap.weight});
    std::vector<double> sums(static_cast<std::size_t>(targetHeight) * kRow, 0.0), row(kRow);
    for (int sy = 0; sy < height; ++sy) {
        if (feeds[sy].empty()) continue;
        const std::uint8_t* source = rgb + static_cast<std::size_t>(sy) * pitch;
        for (int x = 0; x < targetWidth; ++x) {
            double sum[3] = {0, 0, 0};
            for (const Tap& tap : across[x])
                for (int c = 0; c < 3; ++c) sum[c] += tap.weight * source[tap.source * 3 + c];
            for (int c = 0; c < 3; ++c) row[x * 3 + c] = sum[c];
        }
        for (const Tap& feed : feeds[sy]) {
            double* out = sums.data() + static_cast<std::size_t>(feed.source) * kRow;
            for (int i = 0; i < kRow; ++i) out[i] += feed.weight * row[i];
        }
    }
    const std::size_t texelCount = static_cast<std::size_t>(targetWidth) * targetHeight;
    for (std::size_t i = 0; i < texelCount; ++i) {
        std::uint32_t channel[3];
        for (int c = 0; c < 3; ++c)
            channel[c] = static_cast<std::uint32_t>(std::clamp(std::lrint(sums[i * 3 + c]), 0L, 255L));
        texels[i] = channel[2] | channel[1] << 8 | channel[0] << 16;
    }
}

// The power of two at least side, at most kLookImageSide, as its exponent.
int lookSideLog2(int side) {
    int log2 = 0;
    while (log2 < kLookImageSideLog2 && (1 << log2) < side) ++log2;
    return log2;
}

}  // namespace

void resampleToTexture(const std::uint8_t* rgb, int width, int height, std::size_t pitch,
                       TextureMap& texture) {
    resampleRgb(rgb, width, height, pitch, kMapSize, kMapSize, texture.texels);
}

void resampleToLookImage(const std::uint8_t* rgb, int width, int height, std::size_t pitch, LookImage& image) {
    image.widthLog2 = lookSideLog2(width);
    image.heightLog2 = lookSideLog2(height);
    image.texels.assign(std::size_t{1} << (image.widthLog2 + image.heightLog2), 0);
    resampleRgb(rgb, width, height, pitch, 1 << image.widthLog2, 1 << image.heightLog2, image.texels.data());
}

namespace {

// "not a readable FORMAT image", then " (detail)" when there is one.
std::string notReadable(ImageFormat format, const std::string& detail) {
    return std::string("not a readable ") + formatName(format) + " image" + (detail.empty() ? "" : " (" + detail + ")");
}

// SDL2_image's decoder, or nullptr with a reason when it cannot be loaded.
decltype(&::IMG_LoadTyped_RW) imageDecoder(ImageFormat format, std::string& reason) {
    std::string missing;
    const auto load = sdlImageLoader(missing);
    if (load == nullptr) reason = std::string("cannot decode ") + formatName(format) + " images: " + missing;
    return load;
}

// Decodes the image with the library and hands its pixels (red, green, blue bytes) to use; false
// with a reason when the library cannot be loaded, refuses the image or decodes it to a size out
// of bounds.
template <class Use>
bool decodeImage(const std::uint8_t* bytes, std::size_t size, ImageFormat format, std::string& reason, Use&& use) {
    const auto load = imageDecoder(format, reason);
    if (load == nullptr) return false;
    std::string unused;
    const SdlLibrary& sdl = *sdlLibrary(unused);  // loaded with the decoder
    sdl.SDL_ClearError();
    SDL_RWops* source = sdl.SDL_RWFromConstMem(bytes, static_cast<int>(std::min<std::size_t>(size, INT32_MAX)));
    SDL_Surface* decoded = source ? load(source, 1, formatName(format)) : nullptr;
    SDL_Surface* converted =
        decoded ? sdl.SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGB24, 0) : nullptr;
    if (decoded) sdl.SDL_FreeSurface(decoded);
    if (converted == nullptr) {
        const char* error = sdl.SDL_GetError();
        reason = notReadable(format, error ? error : "");
        return false;
    }
    // The decoded size is what counts, whatever the header said.
    bool ok = converted->w > 0 && converted->h > 0 &&
              std::uint64_t(converted->w) * std::uint64_t(converted->h) <= kMaxImagePixels;
    if (ok) {
        use(static_cast<const std::uint8_t*>(converted->pixels), converted->w, converted->h,
            static_cast<std::size_t>(converted->pitch));
    } else {
        reason = notReadable(format, "bad size");
    }
    sdl.SDL_FreeSurface(converted);
    return ok;
}

// Seconds the decoder may take: an 8192 x 8192 image decodes in well under this.
constexpr int kDecodeSeconds = 30;

// False with a reason when the header is bad or announces more than kMaxImagePixels.
bool headerWithinLimits(const std::uint8_t* bytes, std::size_t size, ImageFormat format, std::string& reason) {
    int width = 0, height = 0;
    if (!imageHeaderSize(bytes, size, format, width, height)) {
        reason = notReadable(format, "bad header");
        return false;
    }
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxImagePixels) {
        reason = std::to_string(width) + " x " + std::to_string(height) +
                 " pixels: larger than 8192 x 8192";
        return false;
    }
    return true;
}

}  // namespace

bool lookImageFromBytes(const std::uint8_t* bytes, std::size_t size, const std::string& extension, LookImage& image,
                        std::string& reason) {
    const ImageFormat format = imageFormatOf(bytes, size, extension);
    if (format == ImageFormat::None) {
        reason = "not an image of a known format (PNG, JPEG, BMP, TGA, GIF)";
        return false;
    }
    if (!headerWithinLimits(bytes, size, format, reason)) return false;
    return decodeImage(bytes, size, format, reason, [&](const std::uint8_t* rgb, int w, int h, std::size_t pitch) {
        resampleToLookImage(rgb, w, h, pitch, image);
    });
}

bool imageTextureFromBytes(const std::uint8_t* bytes, std::size_t size, ImageFormat format,
                           TextureMap& texture, std::string& reason, const std::atomic<bool>* cancel) {
    if (!headerWithinLimits(bytes, size, format, reason)) return false;
    // Loaded here, once for the process, rather than in each copy that decodes.
    if (imageDecoder(format, reason) == nullptr) return false;
    // The library decodes in a copy of this process: a malformed file that makes it crash or
    // loop ends that copy, not the program. The copy answers 1 and the texels, or 0 and a reason.
    const auto decode = [&]() {
        std::shared_ptr<TextureMap> decoded = std::make_shared<TextureMap>();
        auto why = std::make_shared<std::string>();
        const bool ok = decodeImage(bytes, size, format, *why, [&](const std::uint8_t* rgb, int w, int h, std::size_t pitch) {
            resampleToTexture(rgb, w, h, pitch, *decoded);
        });
        return AnswerWriter([ok, decoded, why](AnswerSink& answer) {
            const std::uint8_t whole = ok;
            answer.put(&whole, 1);
            if (ok)
                answer.put(decoded->texels, sizeof(decoded->texels));
            else
                answer.put(why->data(), why->size());
        });
    };
    IsolatedAnswer answer;
    std::string failure;
    if (!runIsolated(decode, {kDecodeSeconds, isolatedMemory()}, answer, failure, cancel)) {
        reason = notReadable(format, "the decoder " + failure);
        return false;
    }
    if (answer.empty() || (answer.data()[0] == 1 && answer.size() != 1 + sizeof(texture.texels))) {
        reason = notReadable(format, "the decoder gave no answer");
        return false;
    }
    if (answer.data()[0] != 1) {
        reason.assign(answer.data() + 1, answer.data() + answer.size());
        return false;
    }
    std::memcpy(texture.texels, answer.data() + 1, sizeof(texture.texels));
    return true;
}

}  // namespace ostrevan
