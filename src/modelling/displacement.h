#pragma once
// "do displ.": every vertex moved along its normal by the brightness of the texel under it, and
// the two small commands that set how ("dsp factor", "set t. col").
#include <cstdint>

#include "scene/mesh.h"
#include "shading/maps.h"

namespace ostrevan {

// The divisor before "dsp factor" is first used.
inline constexpr std::int32_t kInitialDisplacementDivisor = 5800;

// The "dsp factor" and "set t. col" states, in the order the buttons step through them.
enum DisplacementFactorState : int { kFactor1 = 0, kFactor2 = 1, kFactor3 = 2, kFactor4 = 3 };
enum SkipColourState : int { kSkipWhite = 0, kSkipBlack = 1 };

// The "dsp factor" command: the divisor for the state after the press, 0..3 ("1".."4"):
// 6800, 13000, 30000, 60000. Other states give 6800.
std::int32_t displacementDivisorFor(int dspFactorState);

// The "set t. col" command: the skip colour for the state after the press, 0 "whit" gives
// 0x00ffffff, 1 "blck" gives 0.
std::uint32_t skipColourFor(int setTextureColourState);

// For each vertex i: the texel at textureCoords[i] (u and v each limited to 0..511, so the
// coordinate 512 of the planar mappings reads the last column or row); unless its red, green
// and blue equal skipColour, or facingOnly and the sign bit of rotatedNormals[i].z is clear,
// vertices[i] += vertexNormals[i] * (float(blue + green + red) / float(divisor)). Normals are
// not updated during the pass; refreshObject must follow.
void displaceMesh(Mesh& mesh, const TextureMap& texture, std::uint32_t skipColour, std::int32_t divisor,
                  bool facingOnly);

}  // namespace ostrevan
