/*
 * Judges whether a look has colours of its own, fits a look to its mesh and picks a triangle's
 * material. sanitizeLook edits in place, and lookHasOwnColours can answer differently after it,
 * since a dropped colour array or image index no longer counts. triangleMaterial checks its
 * indices itself, so it needs no sanitizing first.
 */
#include "scene/mesh_look.h"

#include <algorithm>
#include <cmath>

namespace ostrevan {

namespace {

// What importers give a mesh without a material of its own: a light grey (Assimp's default
// material) or white.
bool defaultColour(const Material& m) {
    const auto all = [&](float v) { return m.red == v && m.green == v && m.blue == v; };
    return all(1.0f) || all(0.6f);
}

// std::clamp would hand a NaN back, so finiteness is tested first; an infinity of either sign
// becomes 1.
float unitChannel(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f; }

// Lives as long as the program, so triangleMaterial can return a reference to it.
const Material kWhite{};

}  // namespace

bool lookHasOwnColours(const MeshLook& look) {
    if (!look.vertexColours.empty()) return true;
    return std::any_of(look.materials.begin(), look.materials.end(),
                       [](const Material& m) { return m.image >= 0 || !defaultColour(m); });
}

void sanitizeLook(MeshLook& look, std::uint32_t vertexCount, std::uint32_t triangleCount) {
    if (look.vertexColours.size() != vertexCount) look.vertexColours.clear();
    if (look.vertexUVs.size() != vertexCount) look.vertexUVs.clear();
    if (look.triangleMaterials.size() != triangleCount) look.triangleMaterials.clear();
    for (Material& m : look.materials) {
        m.red = unitChannel(m.red);
        m.green = unitChannel(m.green);
        m.blue = unitChannel(m.blue);
        if (m.image < 0 || static_cast<std::size_t>(m.image) >= look.images.size() || !look.images[m.image])
            m.image = -1;
    }
    // Without materials every index becomes 0, which still names nothing; triangleMaterial answers
    // kWhite then.
    for (std::uint32_t& index : look.triangleMaterials)
        if (index >= look.materials.size()) index = 0;
    for (TextureCoord2& uv : look.vertexUVs) {
        if (!std::isfinite(uv.u)) uv.u = 0.0f;
        if (!std::isfinite(uv.v)) uv.v = 0.0f;
    }
    // Clears the unused top byte: 0xff102030 becomes 0x00102030.
    for (std::uint32_t& c : look.vertexColours) c &= 0x00ffffffu;
}

const Material& triangleMaterial(const MeshLook& look, std::uint32_t t) {
    if (look.materials.empty()) return kWhite;
    const std::uint32_t index = t < look.triangleMaterials.size() ? look.triangleMaterials[t] : 0;
    return index < look.materials.size() ? look.materials[index] : look.materials[0];
}

}  // namespace ostrevan
