/*
 * Draws a mesh triangle by triangle, turning screen positions and rotated normals into rasterizer
 * inputs for the chosen shading model. drawTriangles is the way in: it drops unknown models, takes
 * its rectangle from shadingBand, then runs drawModel with a type describing the model or, failing
 * that, one of two loops over the whole target. Those two loops ignore the band, so they expect
 * one call per frame, not one per band. The coordinate and colour helpers fix how values round and
 * what out-of-range input becomes.
 */
#include "render/setup.h"

#include <emmintrin.h>

#include <cmath>
#include <string>

#include "raster/lines.h"
#include "raster/plain_line.h"
#include "render/model_setup.h"
#include "scene/vectors.h"

namespace ostrevan {
namespace {

// Indexed by model number, so the order must follow the constants kSpotLight to kPhong. The
// assertion below checks only kFileLookName; the padding to 36 characters here is kept by hand.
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

constexpr const char* kFileLookName = "The file's own look                 ";
static_assert(std::char_traits<char>::length(kFileLookName) == kShadingModelNameLength);

using namespace model_setup;

// Nearest with ties to even, kept as 16 bits. The 64-bit conversion is what std::lrint does on
// this processor (out of range and NaN give INT64_MIN), without the library call.
inline std::int16_t round16(double v) {
    // Only the low 16 bits survive, so large values wrap instead of saturating: 40000 becomes
    // -25536, and NaN becomes 0 because the low bits of INT64_MIN are 0.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(_mm_cvtsd_si64(_mm_set_sd(v))));
}

// One band of a banded model: every triangle converts its three corners afresh, so band threads
// share nothing.
template <class Model>
void drawModel(const TriangleSource& source, const Band& band, FrameTarget& target) {
    const Mesh& mesh = *source.mesh;
    // Worked out once per call and handed to every fill, unlike the vertices, which are rebuilt
    // for each triangle.
    const typename Model::Constants constants = Model::constants(source);
    for (std::uint32_t t = 0; t < mesh.triangleCount; ++t) {
        const Triangle& tri = mesh.triangles[t];
        const typename Model::Vertex v[3] = {Model::vertex(source, tri.v[0]), Model::vertex(source, tri.v[1]),
                                             Model::vertex(source, tri.v[2])};
        Model::fill(v, Model::extra(source, tri), constants, source, band, target);
    }
}

// Takes no band and covers the whole target. Depth goes through as the float s.z, not rounded by
// screenCoordinate, because this model's depth buffer holds floats.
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

// Models 13 and 14, on the main thread over the whole viewport: the plain line from vertex 0 to
// vertex 1 of each triangle, or its three nodes.
void drawLineModel(const TriangleSource& source, FrameTarget& target, DrawTarget& drawTarget) {
    const Mesh& mesh = *source.mesh;
    const int model = source.shadingModel;
    for (std::uint32_t t = 0; t < mesh.triangleCount; ++t) {
        const Triangle& tri = mesh.triangles[t];
        const Vec3& s0 = mesh.screenVertices[tri.v[0]];
        const Vec3& s1 = mesh.screenVertices[tri.v[1]];
        if (model == kPlainLine) {
            const ScreenPoint a = screenPoint(s0), b = screenPoint(s1);
            // These writes change an object the caller owns, which is why two threads can't share
            // it. The pitch is counted in pixels, not bytes.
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
    if (model == kFileLook) return kFileLookName;
    return model >= 0 && model < kShadingModelCount ? kModelNames[model] : nullptr;
}

bool shadingModelDrawn(int model) {
    // Taken together the clauses accept 0..16 and refuse negative or larger numbers, for which
    // drawTriangles then returns before choosing a band.
    return model == kFileLook || model == kSpotLight || model == kFlat || model == kGouraud || model == kFlatFloatDepth ||
           model == kPhong || (model >= kEnvironmentMapping && model <= kBumpTextured) ||
           (model >= kGouraudLine && model <= kNodes && model != kFlatFloatDepth);
}

Band shadingBand(int model, int bandIndex, int width, int height) {
    const auto w = static_cast<std::int16_t>(width), h = static_cast<std::int16_t>(height);
    const auto halfW = static_cast<std::int16_t>(width / 2), halfH = static_cast<std::int16_t>(height / 2);
    if (model >= kSpotLight && model <= kBumpTextured) {
        if (bandIndex < 0 || bandIndex > 1) return {0, 0, 0, 0};
        // Both halves are height / 2 rows, so they meet the bottom edge only when the height is
        // even: 480 gives rows 0..239 and 240..479.
        const auto top = static_cast<std::int16_t>(bandIndex * halfH);
        return {top, static_cast<std::int16_t>(top + halfH), 0, w};
    }
    if (model == kPhong) {
        if (bandIndex < 0 || bandIndex > 3) return {0, 0, 0, 0};
        // Bit 0 of the index picks the column and bit 1 the row, so index 2 is the lower left
        // quadrant.
        const bool lower = bandIndex >= 2, right = (bandIndex & 1) != 0;
        return {lower ? halfH : std::int16_t{0}, lower ? h : halfH, right ? halfW : std::int16_t{0},
                right ? w : halfW};
    }
    if ((model >= kGouraudLine && model <= kNodes) || model == kFileLook) return {0, h, 0, w};
    return {0, 0, 0, 0};
}

std::int16_t screenCoordinate(float v) {
    // The 64-bit conversion rounds to nearest even and turns NaN and huge values into INT64_MIN,
    // so one range test covers every input.
    const long long r = _mm_cvtss_si64(_mm_set_ss(v));
    // Overflow on either side gives -32768, so 40000 lands at the far negative end and not at
    // 32767.
    return r >= -32768 && r <= 32767 ? static_cast<std::int16_t>(r) : std::int16_t{-32768};
}

TexCoord sphereCoord(double nx, double ny) {
    // A component of -1 maps to 0, 0 to 255 and 1 to 510; 0.5 gives 382.5, which rounds to the
    // even 382.
    return {round16(255.0 * nx + 255.0), round16(255.0 * ny + 255.0)};
}

std::uint32_t flatColour(const ShadeMap& map, Vec3 n0, Vec3 n1, Vec3 n2) {
    // Both means with one two-lane division: each lane is the same correctly rounded quotient.
    const __m128d sum = _mm_setr_pd(static_cast<double>(n0.x) + n1.x + n2.x, static_cast<double>(n0.y) + n1.y + n2.y);
    // The mean is not normalized again, so corners that disagree pull the lookup towards the
    // middle of the map: x components 1, 0 and 0 average to a third and give column 340, while
    // normals that cancel give 255.
    const __m128d mean = _mm_div_pd(sum, _mm_set1_pd(3.0));
    return shadeMapTexel(map, sphereCoord(_mm_cvtsd_f64(mean), _mm_cvtsd_f64(_mm_unpackhi_pd(mean, mean)))) |
           0xff000000u;
}

ShadeVertex spotLightColour(const Light& light, Vec3 lightPosition, Vec3 s, Vec3 n) {
    Vec3 l = vec3Sub(lightPosition, s);
    vec3Normalize(l);
    float d = vec3Dot(l, n);
    // This must come before the power: 32 is even, so a vertex facing straight away (d = -1) would
    // otherwise get the full specular term. With d = 0 just the diffuse field remains.
    if (d < 0.0f) d = 0.0f;
    float p = d;
    for (int i = 0; i < 5; ++i) p = p * p;  // d^32
    const auto lane = [&](std::int16_t specular, std::int16_t diffuse, std::int16_t ambient) {
        // The diffuse field is added unscaled, while the ambient field is the one multiplied by d.
        // With specular 100, diffuse 20, ambient 80 and d = 0.5, p is 2^-32 and the lane comes to
        // 60.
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
    // The lambda's argument matters only for its type, which selects the drawModel instance. A
    // true result means the model has been handled; otherwise the branches below draw without
    // rect, and drawLineModel draws nothing for a model other than kPlainLine and kNodes.
    if (withBandedModel(model, [&](auto description) { drawModel<decltype(description)>(source, rect, target); }))
        return;
    if (model == kFlatFloatDepth)
        drawFlatFloatDepthModel(source, target);
    else
        drawLineModel(source, target, drawTarget);
}

}  // namespace ostrevan
