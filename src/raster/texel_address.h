#pragma once
// Helpers shared by the map-reading rasterizers: texel addresses in the 512 x 512 maps, which
// wrap as one linear array of 262144 texels, and the integer rules of their steps.
#include <emmintrin.h>

#include <cstdint>

#include "shading/maps.h"

namespace ostrevan {

inline constexpr std::uint32_t kTexelMask = kMapTexels - 1;  // 0x3FFFF

// (row * 512 + column) modulo 262144, for any whole column and row. Unsigned arithmetic keeps
// the wrap defined for negative or huge values.
inline std::uint32_t mapIndex(std::int32_t column, std::int32_t row) {
    return ((static_cast<std::uint32_t>(row) << 9) + static_cast<std::uint32_t>(column)) & kTexelMask;
}

// The texel index of 24.8 coordinates u (column) and v (row): the whole parts by arithmetic
// shift, then wrapped. The low 18 bits are the same whether the shifts are arithmetic or logical.
inline std::uint32_t texelIndex24(std::int32_t u, std::int32_t v) { return mapIndex(u >> 8, v >> 8); }

// a * b with 32-bit wrap-around, for advancing a value past clipped pixels.
inline std::int32_t wrapMultiply(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

// a + b with 32-bit wrap-around.
inline std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Single precision to integer, nearest with ties to even (the processor's default rounding);
// values outside the 32-bit range give INT32_MIN.
inline std::int32_t roundToInt(float v) { return _mm_cvtss_si32(_mm_set_ss(v)); }

}  // namespace ostrevan
