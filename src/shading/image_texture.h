#pragma once
// Image files (PNG, JPEG, BMP, TGA, GIF) decoded through SDL2_image and resampled into the
// 512 x 512 texture.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "scene/mesh_look.h"
#include "shading/maps.h"

namespace ostrevan {

enum class ImageFormat : std::uint8_t { None, Png, Jpeg, Bmp, Gif, Tga };

// An image larger than this many pixels is refused before it is decoded (8192 x 8192).
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{8192} * 8192;

// The format of an image file: from its signature (PNG, JPEG, GIF, BMP), else Tga when the
// file-name extension (lower case, no dot) is "tga", else None. The extension "raw" is always
// None, so that raw texture files keep their own reader whatever their first bytes are.
ImageFormat imageFormatOf(const std::uint8_t* bytes, std::size_t size, const std::string& extension);

// The width and height the image's header announces, read without decoding: false when the
// header is cut short or malformed.
bool imageHeaderSize(const std::uint8_t* bytes, std::size_t size, ImageFormat format, int& width,
                     int& height);

// Fills texture from rgb (width x height pixels of red, green, blue bytes, top row first, rows
// pitch bytes apart), resampled to 512 x 512 axis by axis: the area average of the covered pixels where an axis
// shrinks, bilinear (pixel centres aligned, edges clamped) where it grows, a copy where it is
// 512. Texels hold blue in bits 0-7, green 8-15, red 16-23, top byte 0.
void resampleToTexture(const std::uint8_t* rgb, int width, int height, std::size_t pitch,
                       TextureMap& texture);

// Fills image from rgb as resampleToTexture does, to sides that are the powers of two at least
// the image's own (a copy where they are), at most kLookImageSide.
void resampleToLookImage(const std::uint8_t* rgb, int width, int height, std::size_t pitch, LookImage& image);

// Decodes an image file (format by imageFormatOf with the extension) into a base-colour image of
// the file's look, in this process: for callers that already run in a copy of the process. False
// with a reason, image untouched, as imageTextureFromBytes.
bool lookImageFromBytes(const std::uint8_t* bytes, std::size_t size, const std::string& extension, LookImage& image,
                        std::string& reason);

// Decodes an image file of the given format (GIF: its first frame) and resamples it into
// texture. False with a reason, the texture untouched, when the header is bad, the image is
// larger than kMaxImagePixels or the decoder refuses it, or when `cancel` (when given) becomes
// true while the decoder's worker process runs.
bool imageTextureFromBytes(const std::uint8_t* bytes, std::size_t size, ImageFormat format,
                           TextureMap& texture, std::string& reason, const std::atomic<bool>* cancel = nullptr);

}  // namespace ostrevan
