#pragma once
// The shared drawing state for outlines and lines; main thread only.
#include <cstdint>

namespace ostrevan {

inline constexpr std::uint32_t kGreen = 0x0000ff00;
inline constexpr std::uint32_t kYellow = 0x00ffff00;
inline constexpr std::uint32_t kWhite = 0x00ffffff;

struct DrawTarget {
    std::uint32_t* buffer = nullptr;
    std::uint32_t pitch = 0;         // row length in pixels
    std::uint32_t colour = kGreen;   // every user sets it to green
};

}  // namespace ostrevan
