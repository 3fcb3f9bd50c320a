#pragma once
// The texture a texture fuzz target loads into: reset to the xor pattern before each input, with a
// copy to tell whether a refused input left it untouched.
#include <cstring>
#include <memory>

#include "shading/textures.h"

namespace ostrevan {

struct FuzzTexture {
    std::unique_ptr<TextureMap> texture = std::make_unique<TextureMap>();
    std::unique_ptr<TextureMap> before = std::make_unique<TextureMap>();

    // Fills the texture with the xor pattern and keeps a copy of it.
    void reset() {
        fillXorTexture(*texture);
        std::memcpy(before.get(), texture.get(), sizeof(TextureMap));
    }
    // True while the texture holds what reset() put there.
    bool unchanged() const { return std::memcmp(before.get(), texture.get(), sizeof(TextureMap)) == 0; }
};

}  // namespace ostrevan
