#include "render/shadow.h"

#include <emmintrin.h>

#include <cmath>
#include <cstddef>
#include <cstring>

#include "raster/skeleton.h"
#include "raster/textured.h"
#include "scene/estimates.h"
#include "scene/vectors.h"

// The shadow triangles move x in 16.16.
namespace ostrevan {
namespace {

// 16.16 arithmetic that wraps as 32-bit registers do: a step formed from a difference wider than
// 16 bits wraps, and the walk then stays well defined instead of overflowing.
inline std::uint32_t toFixed16(int v) { return static_cast<std::uint32_t>(v) << 16; }
inline int fixed16Floor(std::uint32_t v) { return static_cast<std::int32_t>(v) >> 16; }

inline std::uint32_t shadowStep(const ScreenPoint& from, const ScreenPoint& to) {
    const int dy = to.y - from.y;
    if (dy == 0) return 0;
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(toFixed16(to.x - from.x)) / dy);
}

// A shadow coordinate: rounded to nearest even, the centre added, saturated to 16 bits. The
// value is limited before the conversion so that huge values saturate by their sign.
inline std::int16_t shadowCoordinate(float v, int centre) {
    if (std::isnan(v)) return -32768;
    const float limited = v < -1.0e9f ? -1.0e9f : v > 1.0e9f ? 1.0e9f : v;
    const long long r = _mm_cvtss_si64(_mm_set_ss(limited)) + centre;
    return static_cast<std::int16_t>(r < -32768 ? -32768 : r > 32767 ? 32767 : r);
}

}  // namespace

void floorTriangles(int width, int height, TexturedVertex first[3], TexturedVertex second[3]) {
    auto corner = [](int x, int y, std::int16_t u, std::int16_t v) {
        return TexturedVertex{{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)}, {u, v}, kFloorDepth16};
    };
    first[0] = corner(1, 1, 1, 1);
    first[1] = corner(width, 1, 1, 511);
    first[2] = corner(1, height, 511, 1);
    second[0] = corner(width, 1, 1, 511);
    second[1] = corner(width, height, 511, 511);
    second[2] = corner(1, height, 511, 1);
}

void drawFloor(const TextureMap& map, FrameTarget& target) {
    TexturedVertex first[3], second[3];
    floorTriangles(target.width, target.height, first, second);
    fillTexturedTriangle(first, map.texels, 0, target.height, target);
    fillTexturedTriangle(second, map.texels, 0, target.height, target);
    // The triangles leave row 0 and column 0 out: they repeat row 1 and column 1, depth included.
    const int w = target.width;
    std::memcpy(target.frame, target.frame + w, static_cast<std::size_t>(w) * sizeof(std::uint32_t));
    std::memcpy(target.depth, target.depth + w, static_cast<std::size_t>(w) * sizeof(std::int32_t));
    for (std::ptrdiff_t row = 0; row < static_cast<std::ptrdiff_t>(target.height) * w; row += w) {
        target.frame[row] = target.frame[row + 1];
        target.depth[row] = target.depth[row + 1];
    }
}

void normalizeShadowPlane(ShadowPlane& plane) {
    // Summed in pairs, as the four lanes of a horizontal add.
    const float r = rsqrtEstimate((plane.a * plane.a + plane.b * plane.b) + (plane.c * plane.c + plane.d * plane.d));
    plane.a *= r;
    plane.b *= r;
    plane.c *= r;
    plane.d *= r;
}

Matrix4 projectShadowMatrix(const ShadowPlane& plane, Vec3 v) {
    const float dot = (plane.a * v.x + plane.b * v.y) + (plane.c * v.z + plane.d * 1.0f);
    const float p[4] = {plane.a, plane.b, plane.c, plane.d};
    const float dir[4] = {v.x, v.y, v.z, 1.0f};
    Matrix4 m;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            const float product = p[row] * dir[column];
            m.r[row][column] = row == column ? product + dot : product;
        }
    return m;
}

ScreenPoint shadowPoint(Vec3 s, const ShadowState& shadow, const Viewport& viewport) {
    Vec3 direction = vec3Sub(s, shadow.spotLightPosition);
    vec3Normalize(direction);
    const Matrix4 m = projectShadowMatrix(shadow.shadowPlane, direction);
    // transformPointsAffine reads 16 bytes per point: the second element is the spare room.
    const Vec3 source[2] = {s, {0.0f, 0.0f, 0.0f}};
    Vec3 q;
    transformPointsAffine(source, &q, 1, m);
    return {shadowCoordinate(q.x, viewport.centre[0]), shadowCoordinate(q.y, viewport.centre[1])};
}

void shadowSpan(int y, int xa, int xb, std::uint32_t colour, FrameTarget& target, std::uint8_t* mask) {
    if (y < 0 || y >= target.height) return;
    if (xa == xb) return;
    int left = xa < xb ? xa : xb, right = xa < xb ? xb : xa;
    if (left >= target.width || right <= 0) return;
    if (left < 0) left = 0;
    if (right > target.width) right = target.width;
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(y) * target.width;
    std::uint32_t* frame = target.frame + row;
    std::uint8_t* marks = mask + row;
    const __m128i subtract = _mm_cvtsi32_si128(static_cast<int>(colour));
    for (int x = left; x < right; ++x) {
        if (marks[x] != 0) continue;
        const __m128i pixel = _mm_cvtsi32_si128(static_cast<int>(frame[x]));
        frame[x] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_subs_epu8(pixel, subtract)));
        marks[x] = 1;
    }
}

void fillShadowTriangle(const ScreenPoint points[3], std::uint32_t colour, FrameTarget& target,
                        std::uint8_t* mask) {
    ScreenPoint p[3] = {points[0], points[1], points[2]};
    sortByRow(p);
    if (p[0].x < 0 && p[1].x < 0 && p[2].x < 0) return;
    if (p[0].y < 0 && p[1].y < 0 && p[2].y < 0) return;
    const std::uint32_t step01 = shadowStep(p[0], p[1]);
    const std::uint32_t step02 = shadowStep(p[0], p[2]);
    const std::uint32_t step12 = shadowStep(p[1], p[2]);
    std::uint32_t xA = toFixed16(p[0].x), xB = xA;
    int y = p[0].y;
    for (; y < p[1].y; ++y, xA += step02, xB += step01)
        shadowSpan(y, fixed16Floor(xA), fixed16Floor(xB), colour, target, mask);
    xB = toFixed16(p[1].x);
    for (; y < p[2].y; ++y, xA += step02, xB += step12)
        shadowSpan(y, fixed16Floor(xA), fixed16Floor(xB), colour, target, mask);
}

void drawShadowPass(const Mesh& mesh, const ShadowState& shadow, const TextureMap& floorTexture,
                    const Viewport& viewport, FrameTarget& target, std::uint8_t* shadowMask) {
    drawFloor(floorTexture, target);
    std::memset(shadowMask, 0, static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height));
    for (std::uint32_t t = 0; t < mesh.triangleCount; ++t) {
        ScreenPoint points[3];
        for (int i = 0; i < 3; ++i)
            points[i] = shadowPoint(mesh.screenVertices[mesh.triangles[t].v[i]], shadow, viewport);
        fillShadowTriangle(points, kShadowColour, target, shadowMask);
    }
}

void randomizeShadow(ShadowState& shadow, RandomGenerator& random, std::uint16_t seed) {
    seedRandom(random, seed);
    shadow.spotLightPosition.x = static_cast<float>(randomInRange(random, -1000, 1000));
    shadow.spotLightPosition.y = static_cast<float>(randomInRange(random, -1000, 1000));
    shadow.shadowPlane.a = static_cast<float>(randomInRange(random, 0, 255)) / 255.0f;
    shadow.shadowPlane.b = static_cast<float>(randomInRange(random, 0, 255)) / 255.0f;
}

}  // namespace ostrevan
