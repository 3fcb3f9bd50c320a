#include "render/setup.h"

#include <xmmintrin.h>

#include <cmath>

#include "raster/bump.h"
#include "raster/flat.h"
#include "raster/gouraud.h"
#include "raster/gouraud_textured.h"
#include "raster/lines.h"
#include "raster/phong.h"
#include "raster/plain_line.h"
#include "raster/textured.h"
#include "scene/vectors.h"

namespace ostrevan {
namespace {

constexpr const char* kModelNames[kShadingModelCount] = {
    "Shadow + spot light                 ",
    "Flat Shading                        ",
    "Gouraud Shading                     ",
    "Spherical Environment Mapping       ",
    "Bump Mapping                        ",
    "Texture Maping                      ",
    "Gouraud Shading and Texture Mapping ",
    "Double Texture Mapping              ",
    "Bump and Texture Mapping Pararell   ",
    "Gouraud Shaded Line                 ",
    "Flat Shading with Float zBuffer     ",
    "Textured Line - Env. Mapping        ",
    "Textured Line                       ",
    "Simple line without z coord. interp.",
    "Nodes of object                     ",
    "Real Phongs Shading                 ",
};

constexpr int kSpotLight = 0, kFlat = 1, kGouraud = 2, kFlatFloatDepth = 10, kPhong = 15;
constexpr int kEnvironmentMapping = 3, kBump = 4, kTextureMapping = 5, kGouraudTextured = 6,
              kDoubleTextured = 7, kBumpTextured = 8;
constexpr int kGouraudLine = 9, kEnvironmentLine = 11, kTexturedLine = 12, kPlainLine = 13, kNodes = 14;

inline std::int16_t round16(double v) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(std::lrint(v)));
}

inline ScreenPoint screenPoint(const Vec3& s) { return {screenCoordinate(s.x), screenCoordinate(s.y)}; }

inline ShadeVertex shadeMapVertex(const ShadeMap& map, const Vec3& n, const Vec3& s) {
    const std::uint32_t t = shadeMapTexel(map, sphereCoord(n));
    return {static_cast<std::int16_t>(t & 0xff), static_cast<std::int16_t>((t >> 8) & 0xff),
            static_cast<std::int16_t>((t >> 16) & 0xff), screenCoordinate(s.z)};
}

// The integer-depth and float-depth models that go through the triangle rasterizers. Each loop
// converts the three corners afresh: there is no per-vertex cache, so band threads share nothing.
void drawGouraudModel(const TriangleSource& source, const Band& band, FrameTarget& target) {
    const Mesh& mesh = *source.mesh;
    const ShadingResources& shading = *source.shading;
    const bool spot = source.shadingModel == kSpotLight;
    for (std::uint32_t t = 0; t < mesh.triangleCount; ++t) {
        GouraudVertex v[3];
        for (int i = 0; i < 3; ++i) {
            const std::uint32_t index = mesh.triangles[t].v[i];
            const Vec3& s = mesh.screenVertices[index];
            const Vec3& n = mesh.rotatedNormals[index];
            v[i].point = screenPoint(s);
            v[i].shade = spot ? spotLightColour(shading.lights[0], source.spotLightPosition, s, n)
                              : shadeMapVertex(shading.shadeMap, n, s);
        }
        fillGouraudTriangle(v, band.top, band.bottom, target);
    }
}

// Models 3 and 5: the EnvironmentMap at the sphereCoord of each rotated normal, or the TextureMap
// at the texture coordinates.
void drawTexturedModel(const TriangleSource& source, const Band& band, FrameTarget& target) {
    const Mesh& mesh = *source.mesh;
    const bool environment = source.shadingModel == kEnvironmentMapping;
    const std::uint32_t* map =
        environment ? source.shading->environmentMap.texels : source.shading->textureMap.texels;
    for (std::uint32_t t = 0; t < mesh.triangleCount; ++t) {
        TexturedVertex v[3];
        for (int i = 0; i < 3; ++i) {
            const std::uint32_t index = mesh.triangles[t].v[i];
            const Vec3& s = mesh.screenVertices[index];
            v[i] = {screenPoint(s),
                    environment ? sphereCoord(mesh.rotatedNormals[index]) : mesh.textureCoords[index],
                    screenCoordinate(s.z)};
        }
        fillTexturedTriangle(v, map, band.top, band.bottom, target);
    }
}

void drawGouraudTexturedModel(const TriangleSource& source, const Band& band, FrameTarget& target) {
    const Mesh& mesh = *source.mesh;
    const ShadingResources& shading = *source.shading;
    for (std::uint32_t t = 0; t < mesh.triangleCount; ++t) {
        GouraudTexturedVertex v[3];
        for (int i = 0; i < 3; ++i) {
            const std::uint32_t index = mesh.triangles[t].v[i];
            const Vec3& s = mesh.screenVertices[index];
            v[i] = {screenPoint(s), shadeMapVertex(shading.shadeMap, mesh.rotatedNormals[index], s),
                    mesh.textureCoords[index]};
        }
        fillGouraudTexturedTriangle(v, shading.textureMap, band.top, band.bottom, target);
    }
}

// Models 4, 7 and 8: texture coordinates and the sphereCoord of each rotated normal. Model 8 also
// gets the texture coordinates a second time, the copy that goes with the TextureMap.
void drawBumpModel(const TriangleSource& source, const Band& band, FrameTarget& target) {
    const Mesh& mesh = *source.mesh;
    const ShadingResources& shading = *source.shading;
    for (std::uint32_t t = 0; t < mesh.triangleCount; ++t) {
        BumpVertex v[3];
        TexCoord textureCoords[3];
        for (int i = 0; i < 3; ++i) {
            const std::uint32_t index = mesh.triangles[t].v[i];
            const Vec3& s = mesh.screenVertices[index];
            textureCoords[i] = mesh.textureCoords[index];
            v[i] = {screenPoint(s), screenCoordinate(s.z), textureCoords[i], sphereCoord(mesh.rotatedNormals[index])};
        }
        if (source.shadingModel == kBump)
            fillBumpTriangle(v, band, target, shading.environmentMap, shading.bumpMap);
        else if (source.shadingModel == kDoubleTextured)
            fillDoubleTexturedTriangle(v, band, target, shading.environmentMap, shading.textureMap);
        else
            fillBumpTexturedTriangle(v, band, target, shading.environmentMap, shading.bumpMap, shading.textureMap,
                                     textureCoords);
    }
}

void drawFlatModel(const TriangleSource& source, const Band& band, FrameTarget& target) {
    const Mesh& mesh = *source.mesh;
    const ShadeMap& map = source.shading->shadeMap;
    for (std::uint32_t t = 0; t < mesh.triangleCount; ++t) {
        const Triangle& tri = mesh.triangles[t];
        FlatVertex v[3];
        for (int i = 0; i < 3; ++i) {
            const Vec3& s = mesh.screenVertices[tri.v[i]];
            v[i] = {screenPoint(s), screenCoordinate(s.z)};
        }
        const std::uint32_t colour = flatColour(map, mesh.rotatedNormals[tri.v[0]],
                                                mesh.rotatedNormals[tri.v[1]], mesh.rotatedNormals[tri.v[2]]);
        fillFlatTriangle(v, colour, band.top, band.bottom, target);
    }
}

void drawFlatFloatDepthModel(const TriangleSource& source, FrameTarget& target) {
    const Mesh& mesh = *source.mesh;
    const ShadeMap& map = source.shading->shadeMap;
    for (std::uint32_t t = 0; t < mesh.triangleCount; ++t) {
        const Triangle& tri = mesh.triangles[t];
        FloatDepthVertex v[3];
        for (int i = 0; i < 3; ++i) {
            const Vec3& s = mesh.screenVertices[tri.v[i]];
            v[i] = {screenPoint(s), s.z};
        }
        const std::uint32_t colour = flatColour(map, mesh.rotatedNormals[tri.v[0]],
                                                mesh.rotatedNormals[tri.v[1]], mesh.rotatedNormals[tri.v[2]]);
        fillFlatTriangleFloatDepth(v, colour, target);
    }
}

void drawPhongModel(const TriangleSource& source, const Band& band, FrameTarget& target) {
    const Mesh& mesh = *source.mesh;
    const PhongLights lights = makePhongLights(source.shading->lights);
    for (std::uint32_t t = 0; t < mesh.triangleCount; ++t) {
        PhongVertex v[3];
        for (int i = 0; i < 3; ++i) {
            const std::uint32_t index = mesh.triangles[t].v[i];
            const Vec3& s = mesh.screenVertices[index];
            const Vec3& n = mesh.rotatedNormals[index];
            v[i] = {screenPoint(s), s.z, _mm_setr_ps(n.x, n.y, n.z, 0.0f)};
        }
        fillPhongTriangle(v, band, lights, target);
    }
}


// The line and point models, on the main thread over the whole viewport. The line models draw
// only the edge from vertex 0 to vertex 1 of each triangle.
void drawLineModel(const TriangleSource& source, FrameTarget& target, DrawTarget& drawTarget) {
    const Mesh& mesh = *source.mesh;
    const ShadingResources& shading = *source.shading;
    const int model = source.shadingModel;
    for (std::uint32_t t = 0; t < mesh.triangleCount; ++t) {
        const Triangle& tri = mesh.triangles[t];
        const Vec3& s0 = mesh.screenVertices[tri.v[0]];
        const Vec3& s1 = mesh.screenVertices[tri.v[1]];
        if (model == kGouraudLine) {
            const GouraudVertex p{screenPoint(s0), shadeMapVertex(shading.shadeMap, mesh.rotatedNormals[tri.v[0]], s0)};
            const GouraudVertex q{screenPoint(s1), shadeMapVertex(shading.shadeMap, mesh.rotatedNormals[tri.v[1]], s1)};
            drawGouraudLine(p, q, target);
        } else if (model == kEnvironmentLine) {
            const TexturedLineEnd p{screenPoint(s0), sphereCoord(mesh.rotatedNormals[tri.v[0]]), screenCoordinate(s0.z)};
            const TexturedLineEnd q{screenPoint(s1), sphereCoord(mesh.rotatedNormals[tri.v[1]]), screenCoordinate(s1.z)};
            drawTexturedLine(p, q, shading.environmentMap.texels, target);
        } else if (model == kTexturedLine) {
            const TexturedLineEnd p{screenPoint(s0), mesh.textureCoords[tri.v[0]], screenCoordinate(s0.z)};
            const TexturedLineEnd q{screenPoint(s1), mesh.textureCoords[tri.v[1]], screenCoordinate(s1.z)};
            drawTexturedLine(p, q, shading.textureMap.texels, target);
        } else if (model == kPlainLine) {
            const ScreenPoint a = screenPoint(s0), b = screenPoint(s1);
            drawTarget.buffer = target.frame;
            drawTarget.pitch = static_cast<std::uint32_t>(target.width);
            drawClippedPlainLine(drawTarget, target.width, target.height, a.x, a.y, b.x, b.y);
        } else if (model == kNodes) {
            const ScreenPoint points[3] = {screenPoint(s0), screenPoint(s1), screenPoint(mesh.screenVertices[tri.v[2]])};
            plotNodes(points, target);
        }
    }
}

}  // namespace

const char* shadingModelName(int model) {
    return model >= 0 && model < kShadingModelCount ? kModelNames[model] : nullptr;
}

bool shadingModelDrawn(int model) {
    return model == kSpotLight || model == kFlat || model == kGouraud || model == kFlatFloatDepth ||
           model == kPhong || (model >= kEnvironmentMapping && model <= kBumpTextured) ||
           (model >= kGouraudLine && model <= kNodes && model != kFlatFloatDepth);
}

Band shadingBand(int model, int bandIndex, int width, int height) {
    const auto w = static_cast<std::int16_t>(width), h = static_cast<std::int16_t>(height);
    const auto halfW = static_cast<std::int16_t>(width / 2), halfH = static_cast<std::int16_t>(height / 2);
    if (model >= 0 && model <= 8) {
        if (bandIndex < 0 || bandIndex > 1) return {0, 0, 0, 0};
        const auto top = static_cast<std::int16_t>(bandIndex * halfH);
        return {top, static_cast<std::int16_t>(top + halfH), 0, w};
    }
    if (model == kPhong) {
        if (bandIndex < 0 || bandIndex > 3) return {0, 0, 0, 0};
        const bool lower = bandIndex >= 2, right = (bandIndex & 1) != 0;
        return {lower ? halfH : std::int16_t{0}, lower ? h : halfH, right ? halfW : std::int16_t{0},
                right ? w : halfW};
    }
    if (model >= 9 && model <= 14) return {0, h, 0, w};
    return {0, 0, 0, 0};
}

std::int16_t screenCoordinate(float v) {
    // The 64-bit conversion rounds to nearest even and turns NaN and huge values into INT64_MIN,
    // so one range test covers every input.
    const long long r = _mm_cvtss_si64(_mm_set_ss(v));
    return r >= -32768 && r <= 32767 ? static_cast<std::int16_t>(r) : std::int16_t{-32768};
}

TexCoord sphereCoord(double nx, double ny) {
    return {round16(255.0 * nx + 255.0), round16(255.0 * ny + 255.0)};
}

std::uint32_t shadeMapTexel(const ShadeMap& map, TexCoord uv) {
    const std::uint32_t index = (static_cast<std::uint32_t>(uv.v) * kMapSize + static_cast<std::uint32_t>(uv.u)) &
                                (kMapTexels - 1);
    return map.texels[index];
}

std::uint32_t flatColour(const ShadeMap& map, Vec3 n0, Vec3 n1, Vec3 n2) {
    const double mx = (static_cast<double>(n0.x) + n1.x + n2.x) / 3.0;
    const double my = (static_cast<double>(n0.y) + n1.y + n2.y) / 3.0;
    return shadeMapTexel(map, sphereCoord(mx, my)) | 0xff000000u;
}

ShadeVertex spotLightColour(const Light& light, Vec3 lightPosition, Vec3 s, Vec3 n) {
    Vec3 l = vec3Sub(lightPosition, s);
    vec3Normalize(l);
    float d = vec3Dot(l, n);
    if (d < 0.0f) d = 0.0f;
    float p = d;
    for (int i = 0; i < 5; ++i) p = p * p;  // d^32
    const auto lane = [&](std::int16_t specular, std::int16_t diffuse, std::int16_t ambient) {
        float value = (static_cast<float>(specular) * p + static_cast<float>(diffuse)) +
                      static_cast<float>(ambient) * d;
        if (value > 255.0f) value = 255.0f;
        return static_cast<std::int16_t>(std::lrint(value));
    };
    const std::int16_t blueLane = lane(light.specular.blue, light.diffuse.blue, light.ambient.blue);
    const std::int16_t greenLane = lane(light.specular.green, light.diffuse.green, light.ambient.green);
    const std::int16_t redLane = lane(light.specular.red, light.diffuse.red, light.ambient.red);
    // The lanes land rotated in the pixel: blue takes the red lane, green the blue, red the green.
    return {redLane, blueLane, greenLane, screenCoordinate(s.z)};
}

void drawTriangles(const TriangleSource& source, int band, FrameTarget& target, DrawTarget& drawTarget) {
    const int model = source.shadingModel;
    if (!shadingModelDrawn(model)) return;
    const Band rect = shadingBand(model, band, target.width, target.height);
    switch (model) {
        case kSpotLight:
        case kGouraud:
            drawGouraudModel(source, rect, target);
            break;
        case kFlat:
            drawFlatModel(source, rect, target);
            break;
        case kFlatFloatDepth:
            drawFlatFloatDepthModel(source, target);
            break;
        case kPhong:
            drawPhongModel(source, rect, target);
            break;
        case kEnvironmentMapping:
        case kTextureMapping:
            drawTexturedModel(source, rect, target);
            break;
        case kGouraudTextured:
            drawGouraudTexturedModel(source, rect, target);
            break;
        case kBump:
        case kDoubleTextured:
        case kBumpTextured:
            drawBumpModel(source, rect, target);
            break;
        case kGouraudLine:
        case kEnvironmentLine:
        case kTexturedLine:
        case kPlainLine:
        case kNodes:
            drawLineModel(source, target, drawTarget);
            break;
        default:
            break;
    }
}

}  // namespace ostrevan
