#include "render/shadow.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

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

void fillShadowTriangle(const ScreenPoint points[3], std::uint32_t colour, int top, int bottom,
                        FrameTarget& target, std::uint8_t* mask) {
    ScreenPoint p[3] = {points[0], points[1], points[2]};
    sortByRow(p);
    if (p[0].x < 0 && p[1].x < 0 && p[2].x < 0) return;
    if (p[0].y < 0 && p[1].y < 0 && p[2].y < 0) return;
    const std::uint32_t step01 = shadowStep(p[0], p[1]);
    const std::uint32_t step02 = shadowStep(p[0], p[2]);
    const std::uint32_t step12 = shadowStep(p[1], p[2]);
    // The walk starts at the first row in range: n steps from a corner are n times the step,
    // wrapping as the steps themselves do.
    int y = std::max<int>(p[0].y, top);
    const int end = std::min<int>(p[2].y, bottom);
    std::uint32_t xA = toFixed16(p[0].x) + static_cast<std::uint32_t>(y - p[0].y) * step02;
    std::uint32_t xB = toFixed16(p[0].x) + static_cast<std::uint32_t>(y - p[0].y) * step01;
    for (; y < std::min<int>(p[1].y, end); ++y, xA += step02, xB += step01)
        shadowSpan(y, fixed16Floor(xA), fixed16Floor(xB), colour, target, mask);
    xB = toFixed16(p[1].x) + static_cast<std::uint32_t>(y - p[1].y) * step12;
    for (; y < end; ++y, xA += step02, xB += step12)
        shadowSpan(y, fixed16Floor(xA), fixed16Floor(xB), colour, target, mask);
}

namespace {

// Vertices per piece of the shadow points, triangles per piece of their rows, and bands per
// participant (more than one, so that a participant whose bands hold little shadow takes
// another's).
constexpr std::uint32_t kShadowVertexPiece = 4096, kShadowTrianglePiece = 8192;
constexpr int kShadowBandsPerParticipant = 4;

std::uint32_t pieces(std::uint32_t items, std::uint32_t perPiece) { return (items + perPiece - 1) / perPiece; }

// The rows top .. bottom - 1 that a shadow triangle may darken: those of fillShadowTriangle's
// walk inside the viewport; none (top == bottom) when it draws nothing.
struct ShadowRows {
    int top, bottom;
};
ShadowRows shadowRows(const ScreenPoint a, const ScreenPoint b, const ScreenPoint c, int height) {
    if ((a.x < 0 && b.x < 0 && c.x < 0) || (a.y < 0 && b.y < 0 && c.y < 0)) return {0, 0};
    const int top = std::max<int>(std::min({a.y, b.y, c.y}), 0);
    const int bottom = std::min<int>(std::max({a.y, b.y, c.y}), height);
    return top < bottom ? ShadowRows{top, bottom} : ShadowRows{0, 0};
}

// Rows top .. bottom - 1 of the floor: drawFloor's pixels there. A band that holds row 0 holds
// row 1 too, which row 0 repeats.
void drawFloorRows(const TextureMap& map, int top, int bottom, FrameTarget& target) {
    TexturedVertex first[3], second[3];
    floorTriangles(target.width, target.height, first, second);
    fillTexturedTriangle(first, map.texels, top, bottom, target);
    fillTexturedTriangle(second, map.texels, top, bottom, target);
    // The triangles leave row 0 and column 0 out: they repeat row 1 and column 1, depth included.
    const std::ptrdiff_t w = target.width;
    if (top == 0) {
        std::memcpy(target.frame, target.frame + w, static_cast<std::size_t>(w) * sizeof(std::uint32_t));
        std::memcpy(target.depth, target.depth + w, static_cast<std::size_t>(w) * sizeof(std::int32_t));
    }
    for (std::ptrdiff_t row = top * w; row < bottom * w; row += w) {
        target.frame[row] = target.frame[row + 1];
        target.depth[row] = target.depth[row + 1];
    }
}

}  // namespace

void drawFloor(const TextureMap& map, FrameTarget& target) { drawFloorRows(map, 0, target.height, target); }

namespace {

// drawShadowPass's work: false when a bin could not grow in the job (nothing is then drawn); the
// records that grow before the job throw std::bad_alloc when refused.
bool shadowPass(const Mesh& mesh, const ShadowState& shadow, const TextureMap& floorTexture,
                const Viewport& viewport, FrameTarget& target, std::uint8_t* shadowMask, WorkerPool& pool,
                ShadowWork& work) {
    const int height = target.height;
    // Even cuts of at least two rows each, so that the band of row 0 holds row 1.
    const int participants = pool.participants();
    const int bands = participants == 1 ? 1 : std::clamp(participants * kShadowBandsPerParticipant, 1, height / 2);
    const auto bandTop = [&](int band) { return static_cast<int>(static_cast<std::int64_t>(height) * band / bands); };
    work.rowBand.resize(static_cast<std::size_t>(height));
    for (int band = 0; band < bands; ++band)
        std::fill(work.rowBand.begin() + bandTop(band), work.rowBand.begin() + bandTop(band + 1),
                  static_cast<std::uint16_t>(band));
    if (work.points.size() < mesh.vertexCount) work.points.resize(mesh.vertexCount);
    const std::uint32_t vertexPieces = pieces(mesh.vertexCount, kShadowVertexPiece);
    const std::uint32_t trianglePieces = pieces(mesh.triangleCount, kShadowTrianglePiece);
    if (work.bins.size() < static_cast<std::size_t>(trianglePieces) * bands)
        work.bins.resize(static_cast<std::size_t>(trianglePieces) * bands);
    std::atomic<std::uint32_t> nextVertex{0}, verticesDone{0}, nextTriangle{0}, trianglesDone{0}, nextBand{0};
    std::atomic<bool> refused{false};  // a bin could not grow, on whichever participant
    ScreenPoint* points = work.points.data();
    const std::uint16_t* rowBand = work.rowBand.data();
    auto job = [&](int) {
        // Each vertex's shadow point, once.
        takePieces(nextVertex, vertexPieces, [&](std::uint32_t piece) {
            const std::uint32_t first = piece * kShadowVertexPiece;
            const std::uint32_t end = std::min(first + kShadowVertexPiece, mesh.vertexCount);
            for (std::uint32_t i = first; i < end; ++i) points[i] = shadowPoint(mesh.screenVertices[i], shadow, viewport);
            finishPiece(verticesDone, vertexPieces);
        });
        waitForPieces(verticesDone, vertexPieces);
        // Each triangle into the bins of the bands its rows meet.
        takePieces(nextTriangle, trianglePieces, [&](std::uint32_t piece) {
            // A refusal is caught here so that this participant still finishes its piece.
            try {
                std::vector<std::uint32_t>* bins = work.bins.data() + static_cast<std::size_t>(piece) * bands;
                for (int band = 0; band < bands; ++band) bins[band].clear();
                const std::uint32_t first = piece * kShadowTrianglePiece;
                const std::uint32_t end = std::min(first + kShadowTrianglePiece, mesh.triangleCount);
                for (std::uint32_t t = first; t < end; ++t) {
                    const Triangle& tri = mesh.triangles[t];
                    const ShadowRows rows = shadowRows(points[tri.v[0]], points[tri.v[1]], points[tri.v[2]], height);
                    if (rows.top == rows.bottom) continue;
                    for (int band = rowBand[rows.top]; band < bands && bandTop(band) < rows.bottom; ++band)
                        bins[band].push_back(t);
                }
            } catch (const std::bad_alloc&) {
                refused.store(true, std::memory_order_relaxed);
            }
            finishPiece(trianglesDone, trianglePieces);
        });
        waitForPieces(trianglesDone, trianglePieces);
        if (refused.load(std::memory_order_relaxed)) return;
        // Each band floored, its mask cleared and its shadows drawn.
        FrameTarget own = target;
        takePieces(nextBand, static_cast<std::uint32_t>(bands), [&](std::uint32_t band) {
            const int top = bandTop(static_cast<int>(band)), bottom = bandTop(static_cast<int>(band) + 1);
            drawFloorRows(floorTexture, top, bottom, own);
            std::memset(shadowMask + static_cast<std::size_t>(top) * own.width, 0,
                        static_cast<std::size_t>(bottom - top) * own.width);
            for (std::uint32_t piece = 0; piece < trianglePieces; ++piece)
                for (const std::uint32_t t : work.bins[static_cast<std::size_t>(piece) * bands + band]) {
                    const Triangle& tri = mesh.triangles[t];
                    const ScreenPoint corners[3] = {points[tri.v[0]], points[tri.v[1]], points[tri.v[2]]};
                    fillShadowTriangle(corners, kShadowColour, top, bottom, own, shadowMask);
                }
        });
    };
    pool.run(job);
    return !refused.load(std::memory_order_relaxed);
}

}  // namespace

bool drawShadowPass(const Mesh& mesh, const ShadowState& shadow, const TextureMap& floorTexture,
                    const Viewport& viewport, FrameTarget& target, std::uint8_t* shadowMask, WorkerPool& pool,
                    ShadowWork& work) {
    bool drawn = false;
    try {
        drawn = shadowPass(mesh, shadow, floorTexture, viewport, target, shadowMask, pool, work);
    } catch (const std::bad_alloc&) {
        drawn = false;
    }
    if (!drawn) work = ShadowWork{};
    return drawn;
}

void randomizeShadow(ShadowState& shadow, RandomGenerator& random, std::uint16_t seed) {
    seedRandom(random, seed);
    shadow.spotLightPosition.x = static_cast<float>(randomInRange(random, -1000, 1000));
    shadow.spotLightPosition.y = static_cast<float>(randomInRange(random, -1000, 1000));
    shadow.shadowPlane.a = static_cast<float>(randomInRange(random, 0, 255)) / 255.0f;
    shadow.shadowPlane.b = static_cast<float>(randomInRange(random, 0, 255)) / 255.0f;
}

}  // namespace ostrevan
