#pragma once
// The conversion of the projected mesh into rasterizer inputs, one description per rasterizer
// family. Each description (most start from Defaults) gives
//   Vertex                         what the rasterizer takes per corner (it has a ScreenPoint `point`)
//   vertex(source, index)          that record for one mesh vertex
//   Extra, extra(source, triangle) what the rasterizer takes once per triangle
//   Constants, constants(source)   what stays the same for the whole frame
//   fill(v, extra, constants, band, target)   the one rasterizer call
//   kCorners                       3, or 2 for the lines, which join corners 0 and 1 only
//   prefetch(source, index)        a hint to fetch what vertex(source, index) will read at random
// so that the walk over one band and the banded frame share the same conversions. A vertex
// record depends on its own vertex only, so converting it once per frame gives the same inputs
// as converting it afresh for every triangle.
#include <xmmintrin.h>

#include <cstdint>

#include "raster/bump.h"
#include "raster/flat.h"
#include "raster/gouraud.h"
#include "raster/gouraud_textured.h"
#include "raster/lines.h"
#include "raster/look.h"
#include "raster/phong.h"
#include "raster/textured.h"
#include "render/setup.h"

namespace ostrevan::model_setup {

struct NoExtra {};
struct NoConstants {};

// What most descriptions share: three corners, nothing per triangle, nothing per frame.
struct Defaults {
    static constexpr int kCorners = 3;
    using Extra = NoExtra;
    using Constants = NoConstants;
    static Extra extra(const TriangleSource&, const Triangle&) { return {}; }
    static Constants constants(const TriangleSource&) { return {}; }
    static void prefetch(const TriangleSource&, std::uint32_t) {}
};

inline ScreenPoint screenPoint(const Vec3& s) { return {screenCoordinate(s.x), screenCoordinate(s.y)}; }

// Where a vertex reads its map: the sphereCoord of its rotated normal in the EnvironmentMap, or
// its texture coordinate in the TextureMap.
inline TexCoord mapCoord(const TriangleSource& source, std::uint32_t index, bool environment) {
    return environment ? sphereCoord(source.mesh->rotatedNormals[index]) : source.mesh->textureCoords[index];
}
inline const std::uint32_t* mapTexels(const TriangleSource& source, bool environment) {
    return environment ? source.shading->environmentMap.texels : source.shading->textureMap.texels;
}

// Asks for the ShadeMap texel that shadeMapVertex will read for the rotated normal n: the map's
// texels are met in the order of the normals, not of memory.
inline void prefetchShadeMapTexel(const ShadeMap& map, const Vec3& n) {
    _mm_prefetch(reinterpret_cast<const char*>(shadeMapTexelAt(map, sphereCoord(n))), _MM_HINT_T0);
}

inline ShadeVertex shadeMapVertex(const ShadeMap& map, const Vec3& n, const Vec3& s) {
    const std::uint32_t t = shadeMapTexel(map, sphereCoord(n));
    return {static_cast<std::int16_t>(t & 0xff), static_cast<std::int16_t>((t >> 8) & 0xff),
            static_cast<std::int16_t>((t >> 16) & 0xff), screenCoordinate(s.z)};
}

// Models 0 and 2: colours from the spot light or from the ShadeMap.
struct GouraudModel : Defaults {
    using Vertex = GouraudVertex;
    static Vertex vertex(const TriangleSource& source, std::uint32_t index) {
        const Vec3& s = source.mesh->screenVertices[index];
        const Vec3& n = source.mesh->rotatedNormals[index];
        const ShadingResources& shading = *source.shading;
        return {screenPoint(s), source.shadingModel == kSpotLight
                                    ? spotLightColour(shading.lights[0], source.spotLightPosition, s, n)
                                    : shadeMapVertex(shading.shadeMap, n, s)};
    }
    static void prefetch(const TriangleSource& source, std::uint32_t index) {
        if (source.shadingModel != kSpotLight)
            prefetchShadeMapTexel(source.shading->shadeMap, source.mesh->rotatedNormals[index]);
    }
    static void fill(const Vertex v[3], Extra, const Constants&, const TriangleSource&, const Band& band,
                     FrameTarget& target) {
        fillGouraudTriangle(v, band.top, band.bottom, target);
    }
};

// Models 3 and 5: the EnvironmentMap at the sphereCoord of each rotated normal, or the TextureMap
// at the texture coordinates.
struct TexturedModel : Defaults {
    using Vertex = TexturedVertex;
    static Vertex vertex(const TriangleSource& source, std::uint32_t index) {
        const Vec3& s = source.mesh->screenVertices[index];
        return {screenPoint(s), mapCoord(source, index, source.shadingModel == kEnvironmentMapping),
                screenCoordinate(s.z)};
    }
    static void fill(const Vertex v[3], Extra, const Constants&, const TriangleSource& source, const Band& band,
                     FrameTarget& target) {
        fillTexturedTriangle(v, mapTexels(source, source.shadingModel == kEnvironmentMapping), band.top,
                             band.bottom, target);
    }
};

// Model 6.
struct GouraudTexturedModel : Defaults {
    using Vertex = GouraudTexturedVertex;
    static Vertex vertex(const TriangleSource& source, std::uint32_t index) {
        const Mesh& mesh = *source.mesh;
        const Vec3& s = mesh.screenVertices[index];
        return {screenPoint(s), shadeMapVertex(source.shading->shadeMap, mesh.rotatedNormals[index], s),
                mesh.textureCoords[index]};
    }
    static void fill(const Vertex v[3], Extra, const Constants&, const TriangleSource& source, const Band& band,
                     FrameTarget& target) {
        fillGouraudTexturedTriangle(v, source.shading->textureMap, band.top, band.bottom, target);
    }
};

// Models 4, 7 and 8: texture coordinates and the sphereCoord of each rotated normal. Model 8 also
// gets the texture coordinates a second time, the copy that goes with the TextureMap.
struct BumpModel : Defaults {
    using Vertex = BumpVertex;
    static Vertex vertex(const TriangleSource& source, std::uint32_t index) {
        const Mesh& mesh = *source.mesh;
        const Vec3& s = mesh.screenVertices[index];
        return {screenPoint(s), screenCoordinate(s.z), mesh.textureCoords[index],
                sphereCoord(mesh.rotatedNormals[index])};
    }
    static void fill(const Vertex v[3], Extra, const Constants&, const TriangleSource& source, const Band& band,
                     FrameTarget& target) {
        const ShadingResources& shading = *source.shading;
        if (source.shadingModel == kBump) {
            fillBumpTriangle(v, band, target, shading.environmentMap, shading.bumpMap);
        } else if (source.shadingModel == kDoubleTextured) {
            fillDoubleTexturedTriangle(v, band, target, shading.environmentMap, shading.textureMap);
        } else {
            const TexCoord textureCoords[3] = {v[0].texture, v[1].texture, v[2].texture};
            fillBumpTexturedTriangle(v, band, target, shading.environmentMap, shading.bumpMap,
                                     shading.textureMap, textureCoords);
        }
    }
};

// Model 1: one flatColour per triangle.
struct FlatModel : Defaults {
    using Vertex = FlatVertex;
    struct Extra {
        std::uint32_t colour;
    };
    static Vertex vertex(const TriangleSource& source, std::uint32_t index) {
        const Vec3& s = source.mesh->screenVertices[index];
        return {screenPoint(s), screenCoordinate(s.z)};
    }
    static Extra extra(const TriangleSource& source, const Triangle& tri) {
        const Vec3* n = source.mesh->rotatedNormals;
        return {flatColour(source.shading->shadeMap, n[tri.v[0]], n[tri.v[1]], n[tri.v[2]])};
    }
    static void fill(const Vertex v[3], Extra extra, const Constants&, const TriangleSource&, const Band& band,
                     FrameTarget& target) {
        fillFlatTriangle(v, extra.colour, band.top, band.bottom, target);
    }
};

// Model 15: the rotated normals and the float depths, with the whole band rectangle.
struct PhongModel : Defaults {
    using Vertex = PhongVertex;
    using Constants = PhongLights;
    static Vertex vertex(const TriangleSource& source, std::uint32_t index) {
        const Vec3& s = source.mesh->screenVertices[index];
        const Vec3& n = source.mesh->rotatedNormals[index];
        return {screenPoint(s), s.z, _mm_setr_ps(n.x, n.y, n.z, 0.0f)};
    }
    static Constants constants(const TriangleSource& source) { return makePhongLights(source.shading->lights); }
    static void fill(const Vertex v[3], Extra, const Constants& lights, const TriangleSource&, const Band& band,
                     FrameTarget& target) {
        fillPhongTriangle(v, band, lights, target);
    }
};

// Model 9: the line from corner 0 to corner 1 with the ShadeMap colours of model 2.
struct GouraudLineModel : Defaults {
    static constexpr int kCorners = 2;
    using Vertex = GouraudVertex;
    static Vertex vertex(const TriangleSource& source, std::uint32_t index) {
        const Vec3& s = source.mesh->screenVertices[index];
        return {screenPoint(s), shadeMapVertex(source.shading->shadeMap, source.mesh->rotatedNormals[index], s)};
    }
    static void fill(const Vertex v[3], Extra, const Constants&, const TriangleSource&, const Band& band,
                     FrameTarget& target) {
        drawGouraudLine(v[0], v[1], band.top, band.bottom, target);
    }
};

// Models 11 and 12: the line from corner 0 to corner 1 over the EnvironmentMap at the
// sphereCoord of each rotated normal, or over the TextureMap at the texture coordinates.
struct TexturedLineModel : Defaults {
    static constexpr int kCorners = 2;
    using Vertex = TexturedLineEnd;
    static Vertex vertex(const TriangleSource& source, std::uint32_t index) {
        const Vec3& s = source.mesh->screenVertices[index];
        return {screenPoint(s), mapCoord(source, index, source.shadingModel == kEnvironmentLine),
                screenCoordinate(s.z)};
    }
    static void fill(const Vertex v[3], Extra, const Constants&, const TriangleSource& source, const Band& band,
                     FrameTarget& target) {
        drawTexturedLine(v[0], v[1], mapTexels(source, source.shadingModel == kEnvironmentLine), band.top,
                         band.bottom, target);
    }
};

// kFileLook: the rotated normal, the vertex colour and texture coordinate, and per triangle its
// material.
struct LookModel : Defaults {
    using Vertex = LookVertex;
    struct Extra {
        std::uint32_t material;
    };
    struct Constants {
        const MeshLook* look;
    };
    static Vertex vertex(const TriangleSource& source, std::uint32_t index) {
        const Mesh& mesh = *source.mesh;
        const Vec3& s = mesh.screenVertices[index];
        const Vec3& n = mesh.rotatedNormals[index];
        const MeshLook* look = source.look;
        const std::uint32_t colour =
            look && !look->vertexColours.empty() ? look->vertexColours[index] : 0x00ffffffu;
        const TextureCoord2 uv = look && !look->vertexUVs.empty() ? look->vertexUVs[index] : TextureCoord2{0, 0};
        return {screenPoint(s), s.z, n.x, n.y, n.z, colour, uv.u, uv.v};
    }
    static Extra extra(const TriangleSource& source, const Triangle& tri) {
        return {static_cast<std::uint32_t>(&tri - source.mesh->triangles)};
    }
    static Constants constants(const TriangleSource& source) { return {source.look}; }
    static void fill(const Vertex v[3], Extra extra, const Constants& constants, const TriangleSource&,
                     const Band& band, FrameTarget& target) {
        static const MeshLook kPlain{};
        const MeshLook& look = constants.look ? *constants.look : kPlain;
        const Material& m = triangleMaterial(look, extra.material);
        const LookSurface surface{m.red, m.green, m.blue,
                                  m.image >= 0 ? look.images[static_cast<std::size_t>(m.image)].get() : nullptr};
        fillLookTriangle(v, surface, band.top, band.bottom, target);
    }
};

// Calls visit(ModelDescription{}) with the description of a banded model (0 to 9, 11, 12, 15
// and kFileLook); returns false, calling nothing, for the others.
template <class Visit>
bool withBandedModel(int model, Visit&& visit) {
    switch (model) {
        case kSpotLight:
        case kGouraud: visit(GouraudModel{}); return true;
        case kFlat: visit(FlatModel{}); return true;
        case kEnvironmentMapping:
        case kTextureMapping: visit(TexturedModel{}); return true;
        case kGouraudTextured: visit(GouraudTexturedModel{}); return true;
        case kBump:
        case kDoubleTextured:
        case kBumpTextured: visit(BumpModel{}); return true;
        case kPhong: visit(PhongModel{}); return true;
        case kGouraudLine: visit(GouraudLineModel{}); return true;
        case kEnvironmentLine:
        case kTexturedLine: visit(TexturedLineModel{}); return true;
        case kFileLook: visit(LookModel{}); return true;
        default: return false;
    }
}

}  // namespace ostrevan::model_setup
