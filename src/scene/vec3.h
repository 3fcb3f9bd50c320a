#pragma once
// The mesh element formats: 12-byte positions and normals, 12-byte triangles, 4-byte texel pairs.
#include <cstdint>

namespace ostrevan {

struct Vec3 {
    float x, y, z;
};

struct Triangle {
    std::uint32_t v[3];  // indices into the vertex arrays
};

struct TexCoord {
    std::int16_t u, v;  // column and row in the 512 x 512 maps
};

static_assert(sizeof(Vec3) == 12 && sizeof(Triangle) == 12 && sizeof(TexCoord) == 4);

}  // namespace ostrevan
