#pragma once
// The texture sources: three built-in patterns and raw 512 x 512 RGB files.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "shading/maps.h"

namespace ostrevan {

// A raw texture file holds at least this many bytes: 512 x 512 pixels of 3 bytes.
inline constexpr std::size_t kRawTextureBytes = std::size_t{kMapTexels} * 3;

// Shown in a message box when loadRawTextureFile fails.
inline constexpr char kRawTextureError[] = "Not an RAW 512X512 file or read error.";

// The texture dialog's filters, the first selected: images and raw files, raw files, all files.
inline const std::vector<FileFilter> kTextureFilters = {
    {"Images and raw 512X512 files", {"*.png", "*.jpg", "*.jpeg", "*.bmp", "*.tga", "*.gif", "*.raw"}},
    {"raw file 512X512 (*.raw)", {"*.raw"}},
    {"All files (*.*)", {"*.*"}},
};

// Every row: 16 times 16 white texels (0xFFFFFFFF) then 16 red ones (0x00FF0000).
void fillStripeTexture(TextureMap& texture);

// Texel (row r, column c) = grey (r XOR c) mod 256 in blue, green and red, top byte 0.
void fillXorTexture(TextureMap& texture);

// Every texel 0xFFFFFFFF.
void fillWhiteTexture(TextureMap& texture);

// Converts the first kRawTextureBytes of `bytes` (3 bytes per texel, row 0 first: blue, green,
// red; top byte 0) into `texture`. False, and the texture untouched, when size is smaller.
bool rawTextureFromBytes(const std::uint8_t* bytes, std::size_t size, TextureMap& texture);

// Reads the first kRawTextureBytes of the regular file at `path` (a larger file is not read
// further) and converts them; nothing of the file is kept. False when the file is missing, not a
// regular file, unreadable or shorter than kRawTextureBytes; then the texture is untouched and
// the caller shows kRawTextureError.
bool loadRawTextureFile(const std::string& path, TextureMap& texture);

// An image file larger than this is refused before it is read: 256 MiB.
inline constexpr std::uint64_t kMaxImageFileBytes = std::uint64_t{256} << 20;

// True when loadTextureFile would take the file at path as an image (by its signature, or a
// .tga name) or a .raw file: what a file dropped onto the window is taken for.
bool isTextureFile(const std::string& path);

// The X key and --texture: an image file (PNG, JPEG, BMP, GIF by their signature, TGA by its
// extension; at most kMaxImageFileBytes) is decoded and resampled to 512 x 512; any other file is
// read as a raw texture by loadRawTextureFile. Nothing of the file is kept. False with a reason,
// the texture untouched, when the file cannot be used; the caller shows kRawTextureError and the
// reason.
// `cancel`, when given, stops the decoder's worker process once it becomes true.
bool loadTextureFile(const std::string& path, TextureMap& texture, std::string& reason,
                     const std::atomic<bool>* cancel = nullptr);

}  // namespace ostrevan
