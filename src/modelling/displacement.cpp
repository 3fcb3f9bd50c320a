/*
 * Pushes mesh vertices along their normals in proportion to the brightness of the texel each one
 * maps to. The two small functions turn button states into values of the kind displaceMesh takes
 * as its divisor and skip colour.
 */
#include "modelling/displacement.h"

#include <algorithm>
#include <cmath>

namespace ostrevan {

std::int32_t displacementDivisorFor(int dspFactorState) {
    switch (dspFactorState) {
        case kFactor2: return 13000;
        case kFactor3: return 30000;
        case kFactor4: return 60000;
        default: return 6800;
    }
}

std::uint32_t skipColourFor(int setTextureColourState) { return setTextureColourState == kSkipBlack ? 0 : 0x00ffffff; }

void displaceMesh(Mesh& mesh, const TextureMap& texture, std::uint32_t skipColour, std::int32_t divisor,
                  bool facingOnly) {
    const float d = static_cast<float>(divisor);
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i) {
        const int u = std::clamp<int>(mesh.textureCoords[i].u, 0, kMapSize - 1);
        const int v = std::clamp<int>(mesh.textureCoords[i].v, 0, kMapSize - 1);
        // The top byte is dropped so that the skip comparison and the shift that isolates red see
        // colour bits only.
        const std::uint32_t texel = texture.texels[v * kMapSize + u] & 0x00ffffffu;
        if (texel == skipColour) continue;
        if (facingOnly && !std::signbit(mesh.rotatedNormals[i].z)) continue;
        const int brightness = static_cast<int>((texel & 0xff) + ((texel >> 8) & 0xff) + (texel >> 16));
        // A white texel sums to 765, so divisor 6800 gives 0.1125 of the normal's length.
        const float s = static_cast<float>(brightness) / d;
        const Vec3 n = mesh.vertexNormals[i];
        Vec3& p = mesh.vertices[i];
        p.x += n.x * s;
        p.y += n.y * s;
        p.z += n.z * s;
    }
}

}  // namespace ostrevan
