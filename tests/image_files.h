#pragma once
// Small image files of each texture format, made by the tests themselves: PNG, BMP and JPEG
// through SDL2_image's and SDL's writers, TGA and GIF byte by byte.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdint>
#include <functional>
#include <string>

namespace ostrevan::image_files {

struct Rgb {
    std::uint8_t r, g, b;
};

using Pattern = std::function<Rgb(int x, int y)>;

inline SDL_Surface* surfaceOf(int width, int height, const Pattern& pattern) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24);
    if (surface == nullptr) return nullptr;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb p = pattern(x, y);
            auto* pixel = static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch + x * 3;
            pixel[0] = p.r;
            pixel[1] = p.g;
            pixel[2] = p.b;
        }
    return surface;
}

enum class Written { Png, Bmp, Jpeg };

// Writes a width x height image of the pattern to path; false when the writer fails.
inline bool saveImage(const std::string& path, Written format, int width, int height,
                      const Pattern& pattern) {
    SDL_Surface* surface = surfaceOf(width, height, pattern);
    if (surface == nullptr) return false;
    int status = -1;
    switch (format) {
        case Written::Png: status = IMG_SavePNG(surface, path.c_str()); break;
        case Written::Bmp: status = SDL_SaveBMP(surface, path.c_str()); break;
        case Written::Jpeg: status = IMG_SaveJPG(surface, path.c_str(), 95); break;
    }
    SDL_FreeSurface(surface);
    return status == 0;
}

// An uncompressed true-colour TGA, bottom row first as the format's default origin says.
inline std::string tgaBytes(int w, int h, const Pattern& pattern) {
    std::string out(18, '\0');
    out[2] = 2;
    out[12] = static_cast<char>(w & 0xff);
    out[13] = static_cast<char>(w >> 8);
    out[14] = static_cast<char>(h & 0xff);
    out[15] = static_cast<char>(h >> 8);
    out[16] = 24;
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const Rgb p = pattern(x, y);
            out += static_cast<char>(p.b);
            out += static_cast<char>(p.g);
            out += static_cast<char>(p.r);
        }
    return out;
}

// A one-pixel GIF whose colour 0 is (0x10, 0x20, 0x30), followed by a second frame of colour 1.
inline std::string gifBytes() {
    const unsigned char bytes[] = {
        'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,              // screen, 2 colours
        0x10, 0x20, 0x30, 0xff, 0xff, 0xff,                                 // colour table
        0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0,               // frame 1: colour 0
        0x2c, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4c, 0x01, 0,               // frame 2: colour 1
        0x3b};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}


}  // namespace ostrevan::image_files
