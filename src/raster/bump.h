#pragma once
// The per-pixel lit triangles that read the EnvironmentMap at a coordinate interpolated from the
// corner normals: bump mapping (the coordinate moved by the slope of the BumpMap), double texture
// mapping (the light texel times the texture texel) and both together. Integer 24.8 depth test.
#include <cstdint>

#include "raster/frame_target.h"
#include "raster/raster_inputs.h"
#include "raster/texel_address.h"
#include "scene/vec3.h"
#include "shading/maps.h"

namespace ostrevan {

struct BumpVertex {
    ScreenPoint point;
    std::int16_t depth16;
    TexCoord texture;  // the textureCoords entry: where the bump map (and texture) is read
    TexCoord light;    // sphereCoord of the rotated normal: where the EnvironmentMap is read
};

// One end of a bump or double textured span: x in whole pixels; depth, texture coordinate
// (tu, tv) and light coordinate (lu, lv) in 24.8.
struct BumpSpanEnd {
    int x;
    std::int32_t depth, tu, tv, lu, lv;
};

// One end of a bump textured span: as BumpSpanEnd, plus the copy (mu, mv) of the texture
// coordinate that came with the TextureMap, in 24.8.
struct BumpTexturedSpanEnd {
    int x;
    std::int32_t depth, tu, tv, lu, lv, mu, mv;
};

// The slope of the bump map around column tu, row tv: h = B[i - 1] - B[i + 1] and
// g = B[i - 512] - B[i + 512] with i = tv * 512 + tu, every index modulo 262144. Both lie in
// -255..255; the light lookup moves by (h, g).
struct BumpSlope {
    int h, g;
};
inline BumpSlope bumpGradient(const BumpMap& bump, std::int32_t tu, std::int32_t tv) {
    const std::uint32_t i = mapIndex(tu, tv);
    const std::uint8_t* b = bump.heights;
    return {b[(i - 1) & kTexelMask] - b[(i + 1) & kTexelMask],
            b[(i - kMapSize) & kTexelMask] - b[(i + kMapSize) & kTexelMask]};
}

// Bump mapping. Fills the triangle (corners in any order) into rows band.top <= y < band.bottom
// (inside the target). A pixel whose depth is below the stored one stores its depth and gets the
// whole EnvironmentMap texel at column LU + h, row LV + g, or 0 when either lies outside 0..511.
void fillBumpTriangle(const BumpVertex vertices[3], const Band& band, FrameTarget& target,
                      const EnvironmentMap& environment, const BumpMap& bump);

// Double texture mapping: each byte 0-2 of a pixel is (L * T) >> 8 with L the EnvironmentMap
// texel at the light coordinate and T the TextureMap texel at the texture coordinate (both
// wrapped); byte 3 is 0xFF. Otherwise as fillBumpTriangle.
void fillDoubleTexturedTriangle(const BumpVertex vertices[3], const Band& band, FrameTarget& target,
                                const EnvironmentMap& environment, const TextureMap& texture);

// Bump and texture mapping: L is found as in fillBumpTriangle (the pixel is 0 when the moved
// coordinate leaves the map), T is the TextureMap texel at textureCoords (one per corner, in the
// order of vertices), and each of the four bytes is (L * T) >> 8. Edge and span steps are single
// precision with the factor 255, so the sides fall short of their end corners.
void fillBumpTexturedTriangle(const BumpVertex vertices[3], const Band& band, FrameTarget& target,
                              const EnvironmentMap& environment, const BumpMap& bump, const TextureMap& texture,
                              const TexCoord textureCoords[3]);

// One row of each triangle above: pixels min(a.x, b.x) .. max(a.x, b.x) - 1 of row y clipped to
// columns 0 .. width - 1; nothing when y lies outside band.top <= y < band.bottom.
void bumpSpan(int y, const BumpSpanEnd& a, const BumpSpanEnd& b, const Band& band, FrameTarget& target,
              const EnvironmentMap& environment, const BumpMap& bump);
void doubleTexturedSpan(int y, const BumpSpanEnd& a, const BumpSpanEnd& b, const Band& band, FrameTarget& target,
                        const EnvironmentMap& environment, const TextureMap& texture);
void bumpTexturedSpan(int y, const BumpTexturedSpanEnd& a, const BumpTexturedSpanEnd& b, const Band& band,
                      FrameTarget& target, const EnvironmentMap& environment, const BumpMap& bump, const TextureMap& texture);

}  // namespace ostrevan
