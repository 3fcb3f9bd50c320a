#pragma once
// What a file says about the object's look, kept beside the Mesh: its materials with their base
// colours and base-colour images, and per vertex a colour and a texture coordinate. Arrays that
// a file does not give are empty; the look then draws with white in their place.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>


namespace ostrevan {

// A base-colour image as the look samples it: sides that are powers of two, so that repeat is
// a mask, each at most kLookImageSide; texels 0x00RRGGBB (blue in the low byte), row by row.
inline constexpr int kLookImageSideLog2 = 11;
inline constexpr int kLookImageSide = 1 << kLookImageSideLog2;

struct LookImage {
    int widthLog2 = 0, heightLog2 = 0;
    std::vector<std::uint32_t> texels{0x00ffffffu};  // white, 1 x 1
    bool operator==(const LookImage&) const = default;
};

// A material: its base colour (red, green, blue, 0..1) and the image its base colour is
// multiplied by (an index into MeshLook::images, or -1 for none).
struct Material {
    float red = 1.0f, green = 1.0f, blue = 1.0f;
    int image = -1;
    bool operator==(const Material&) const = default;
};

struct TextureCoord2 {
    float u, v;  // the image's width and height run from 0 to 1; outside that it repeats
    bool operator==(const TextureCoord2&) const = default;
};

struct MeshLook {
    std::vector<Material> materials;             // empty: one white material
    std::vector<std::shared_ptr<const LookImage>> images;  // never null; shared by copies of the look
    std::vector<std::uint32_t> triangleMaterials;  // per triangle, or empty: material 0 for all
    std::vector<std::uint32_t> vertexColours;     // per vertex 0x00RRGGBB, or empty: white
    std::vector<TextureCoord2> vertexUVs;         // per vertex, or empty: (0, 0)

    bool operator==(const MeshLook&) const = default;
};

// True when the look says more than the plain white material: a material colour other than the
// importer's default grey or white, vertex colours, or an image. Such a file opens in its look.
bool lookHasOwnColours(const MeshLook& look);

// Makes the look safe to draw with a mesh of vertexCount vertices and triangleCount triangles:
// per-vertex and per-triangle arrays of another length are dropped, a material index out of range
// becomes 0, an image index out of range -1, a texture coordinate that is not finite 0, and a
// colour channel is clamped to 0..1.
void sanitizeLook(MeshLook& look, std::uint32_t vertexCount, std::uint32_t triangleCount);

// The material of triangle t, the one white material when the look has none.
const Material& triangleMaterial(const MeshLook& look, std::uint32_t t);

}  // namespace ostrevan
