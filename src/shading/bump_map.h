#pragma once
// The bump map: random or texture-derived heights, smoothed.
#include "shading/maps.h"
#include "shading/random.h"

namespace ostrevan {

// The states of the "bumps" button, in its state order.
enum class BumpSource { Random = 0, Texture = 1 };

// Fills every height in index order, for Random with randomInRange(random, 0, 255) (the
// sequence continues, no reseeding), for Texture with (blue + green + red) / 3 of the texel at
// the same index; then smoothBumpMap. `random` is only used for Random.
void buildBumpMap(BumpSource source, const TextureMap& texture, RandomGenerator& random,
                  BumpMap& bumps);

// Four in-place passes, each over i = 0 .. 262143 in order: h[i] = (h[i-1] + h[i+1] + h[i-512]
// + h[i+512]) / 4, indices wrapped modulo 262144 on the linear index, so neighbours below i
// already hold this pass's value.
void smoothBumpMap(BumpMap& bumps);

}  // namespace ostrevan
