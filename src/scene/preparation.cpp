#include "scene/preparation.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include "platform/threads.h"
#include "scene/estimates.h"
#include "scene/placement.h"
#include "scene/vectors.h"

namespace ostrevan {

namespace {

constexpr double kLastPlanarTexel = 511.0;

float& axisOf(Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// vec3Normalize, except that a vector it cannot make finite (zero length, or a length whose
// square leaves the float range) becomes the zero vector: the renderer turns normal components
// into map indices, so they must stay finite. Inlined: called once per face and per vertex, as a
// call it loaded the vector its caller had just stored a component at a time.
[[gnu::always_inline]] inline void normalizeOrZero(Vec3& v) {
    vec3Normalize(v);
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) v = {0.0f, 0.0f, 0.0f};
}

// Round to nearest, ties to even (the default rounding mode), then keep the low 16 bits.
std::int16_t toTexel(double value) {
    // The conversion instruction itself, which the C library's lrint is on this processor (out
    // of range and not a number alike), without a call per coordinate.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(_mm_cvtsd_si64(_mm_set_sd(value))));
}

}  // namespace

CentreScale centreAndScale(Vec3* positions, std::uint32_t count, WorkerPool* pool) {
    CentreScale done;
    if (count == 0) return done;
    // Each piece's bounds start from the first position, as one pass over all of them would, so
    // that the bounds combined from the pieces are those of one pass, non-numbers included.
    struct Bounds {
        float low[3], high[3];
    };
    const std::uint32_t size = pieceSizeFor(pool, count);
    std::vector<Bounds> bounds(pieceCount(count, size));
    forPieces(pool, count, size, [&](std::uint32_t first, std::uint32_t last, std::uint32_t piece) {
        Bounds b;
        for (int axis = 0; axis < 3; ++axis) b.low[axis] = b.high[axis] = axisOf(positions[0], axis);
        for (std::uint32_t i = first; i < last; ++i)
            for (int axis = 0; axis < 3; ++axis) {
                const float value = axisOf(positions[i], axis);
                if (value < b.low[axis]) b.low[axis] = value;
                if (value > b.high[axis]) b.high[axis] = value;
            }
        bounds[piece] = b;
    });
    float centre[3];
    float lowSide = 0.0f;  // the largest distance from the centre down to the low bound
    // The largest centred coordinate, non-numbers aside: value - centre rounds monotonically in
    // value, so over all positions it is largest at each axis's high bound.
    float h = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        float low = bounds[0].low[axis], high = bounds[0].high[axis];
        for (const Bounds& b : bounds) {
            if (b.low[axis] < low) low = b.low[axis];
            if (b.high[axis] > high) high = b.high[axis];
        }
        // Halving each end first equals (high + low) / 2 in the normal range and cannot overflow
        // for coordinates near the float limit.
        centre[axis] = high * 0.5f + low * 0.5f;
        done.centre[axis] = centre[axis];
        lowSide = std::max(lowSide, centre[axis] - low);
        const float above = high - centre[axis];
        if (above > h) h = above;
    }
    float s = rcpEstimate(h);
    if (!(h > 0.0f) || !std::isfinite(s)) s = 1.0f;
    // The extent is measured above the centre only, which equals the side below it up to the
    // rounding of the centre. Where that rounding puts the centre on the high bound of a far-out
    // axis (its bounds one float step apart), the axis measures 0 above, and the other axes' tiny
    // extents would scale its low side far past 1 (past the float range): measure both sides then.
    if (!(lowSide * s <= 2.0f)) {
        const float both = std::max(h, lowSide);
        s = rcpEstimate(both);
        if (!(both > 0.0f) || !std::isfinite(s)) s = 1.0f;
    }
    forPieces(pool, count, size, [&](std::uint32_t first, std::uint32_t last, std::uint32_t) {
        for (std::uint32_t i = first; i < last; ++i)
            for (int axis = 0; axis < 3; ++axis) {
                float& value = axisOf(positions[i], axis);
                value = (value - centre[axis]) * s;
            }
    });
    done.scale = s;
    return done;
}

void computeFaceNormals(Mesh& mesh, WorkerPool* pool) {
    const auto faces = [&](std::uint32_t first, std::uint32_t last, std::uint32_t) {
        for (std::uint32_t t = first; t < last; ++t) {
            const Triangle& tri = mesh.triangles[t];
            const Vec3 a = mesh.vertices[tri.v[0]], b = mesh.vertices[tri.v[1]], c = mesh.vertices[tri.v[2]];
            Vec3 n = vec3Cross(vec3Sub(b, a), vec3Sub(c, b));
            normalizeOrZero(n);
            mesh.faceNormals[t] = n;
        }
    };
    forPieces(pool, mesh.triangleCount, pieceSizeFor(pool, mesh.triangleCount), faces);
}

void computeVertexNormals(Mesh& mesh, WorkerPool* pool) {
    constexpr std::uint32_t kNoFace = 0xffffffffu;
    const int participants = pool != nullptr ? pool->participants() : 1;
    // The lowest and the highest vertex each run of kRunTriangles triangles names. A piece passes
    // only over the runs that may name one of its vertices: imported meshes number their vertices
    // in the order the triangles first name them, so a run names a narrow range.
    constexpr std::uint32_t kRunTriangles = 1024;
    const std::uint32_t runs = pieceCount(mesh.triangleCount, kRunTriangles);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runBounds(runs);
    forPieces(pool, runs, std::max(1u, pieceCount(runs, 4 * static_cast<std::uint32_t>(participants))),
              [&](std::uint32_t begin, std::uint32_t end, std::uint32_t) {
                  for (std::uint32_t r = begin; r < end; ++r) {
                      std::uint32_t low = 0xffffffffu, high = 0;
                      const std::uint32_t last = std::min(mesh.triangleCount, (r + 1) * kRunTriangles);
                      for (std::uint32_t t = r * kRunTriangles; t < last; ++t)
                          for (const std::uint32_t i : mesh.triangles[t].v) {
                              low = std::min(low, i);
                              high = std::max(high, i);
                          }
                      runBounds[r] = {low, high};
                  }
              });
    // Each piece is a range of vertices, and passes over the triangles in ascending order,
    // adding each face normal to each distinct corner in its range: every vertex gets the same
    // sums in the same order as a per-vertex scan, however the vertices are shared out. Its own
    // counts are made where it runs, side by side with the others'.
    const auto normals = [&](std::uint32_t first, std::uint32_t last, std::uint32_t) {
        std::vector<std::uint32_t> uses(last - first, 0), firstFace(last - first, kNoFace);
        for (std::uint32_t i = first; i < last; ++i) mesh.vertexNormals[i] = {0.0f, 0.0f, 0.0f};
        for (std::uint32_t r = 0; r < runs; ++r) {
            if (runBounds[r].second < first || runBounds[r].first >= last) continue;
            const std::uint32_t runEnd = std::min(mesh.triangleCount, (r + 1) * kRunTriangles);
            for (std::uint32_t t = r * kRunTriangles; t < runEnd; ++t) {
                const Triangle& tri = mesh.triangles[t];
                for (int corner = 0; corner < 3; ++corner) {
                    const std::uint32_t i = tri.v[corner];
                    if (i < first || i >= last) continue;
                    if ((corner > 0 && i == tri.v[0]) || (corner == 2 && i == tri.v[1])) continue;
                    const Vec3 n = mesh.faceNormals[t];
                    Vec3& sum = mesh.vertexNormals[i];
                    sum.x += n.x;
                    sum.y += n.y;
                    sum.z += n.z;
                    ++uses[i - first];
                    if (firstFace[i - first] == kNoFace && (n.x != 0.0f || n.y != 0.0f || n.z != 0.0f))
                        firstFace[i - first] = t;
                }
            }
        }
        // Face normals that cancel (a sheet shown from both sides) or vanish leave no direction:
        // the first face that has one lends it, so that no model shades the vertex black.
        const auto lend = [&](std::uint32_t i) {
            Vec3& v = mesh.vertexNormals[i];
            if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f && firstFace[i - first] != kNoFace)
                v = mesh.faceNormals[firstFace[i - first]];
        };
        const auto one = [&](std::uint32_t i) {
            Vec3& v = mesh.vertexNormals[i];
            if (uses[i - first] == 0) return;  // stays (0, 0, 0)
            const float k = static_cast<float>(uses[i - first]);
            v = {v.x / k, v.y / k, v.z / k};
            normalizeOrZero(v);
            lend(i);
        };
        // Four vertices at a time, lane by lane the divisions, products, sums and estimate of
        // normalizeOrZero in its order; a vertex no face uses divides by zero and so comes out
        // (0, 0, 0) as it went in. Counts are converted as signed: four with one of 2^31 or
        // more go one by one, as the vertices after the last four do.
        const __m128 infinity = _mm_set1_ps(std::numeric_limits<float>::infinity());
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        std::uint32_t i = first;
        for (; i + 4 <= last; i += 4) {
            const std::uint32_t* counts = &uses[i - first];
            if (((counts[0] | counts[1] | counts[2] | counts[3]) >> 31) != 0) {
                for (int lane = 0; lane < 4; ++lane) one(i + lane);
                continue;
            }
            alignas(16) float x[4], y[4], z[4];
            for (int lane = 0; lane < 4; ++lane) {
                const Vec3& v = mesh.vertexNormals[i + lane];
                x[lane] = v.x;
                y[lane] = v.y;
                z[lane] = v.z;
            }
            const __m128 k = _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(counts)));
            __m128 vx = _mm_div_ps(_mm_load_ps(x), k), vy = _mm_div_ps(_mm_load_ps(y), k), vz = _mm_div_ps(_mm_load_ps(z), k);
            const __m128 r = rsqrtEstimate4(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(vx, vx), _mm_mul_ps(vy, vy)), _mm_mul_ps(vz, vz)));
            vx = _mm_mul_ps(vx, r);
            vy = _mm_mul_ps(vy, r);
            vz = _mm_mul_ps(vz, r);
            const auto finite = [&](__m128 c) { return _mm_cmplt_ps(_mm_and_ps(c, magnitude), infinity); };
            const __m128 kept = _mm_and_ps(_mm_and_ps(finite(vx), finite(vy)), finite(vz));
            _mm_store_ps(x, _mm_and_ps(vx, kept));
            _mm_store_ps(y, _mm_and_ps(vy, kept));
            _mm_store_ps(z, _mm_and_ps(vz, kept));
            for (int lane = 0; lane < 4; ++lane) {
                mesh.vertexNormals[i + lane] = {x[lane], y[lane], z[lane]};
                lend(i + lane);
            }
        }
        for (; i < last; ++i) one(i);
    };
    // One piece per participant, and none on small meshes.
    const std::uint32_t size = mesh.vertexCount < kPieceElements
                                   ? std::max(mesh.vertexCount, 1u)
                                   : pieceCount(mesh.vertexCount, static_cast<std::uint32_t>(participants));
    forPieces(pool, mesh.vertexCount, size, normals);
}

void computeTextureCoords(Mesh& mesh, int textureMapping, WorkerPool* pool) {
    if (textureMapping < kMappingPlaneXY || textureMapping > kMappingSphere) return;
    const auto texels = [&](std::uint32_t first, std::uint32_t last, std::uint32_t) {
        for (std::uint32_t i = first; i < last; ++i) {
            const double x = mesh.vertices[i].x, y = mesh.vertices[i].y, z = mesh.vertices[i].z;
            double u = 0.0, v = 0.0;
            switch (textureMapping) {
                case kMappingPlaneXY: u = x; v = y; break;
                case kMappingPlaneXZ: u = y; v = z; break;  // u from y, not x: the planes swap u and v
                case kMappingPlaneYZ: u = z; v = y; break;
                default:
                    u = std::atan2(x, z) / (2.0 * std::numbers::pi);
                    v = std::atan2(y, std::sqrt(x * x + y * y + z * z)) / std::numbers::pi;
                    break;
            }
            u = u * 256.0 + 256.0;
            v = v * 256.0 + 256.0;
            // A planar coordinate of 512 (a vertex at the object's extreme) would lie off the map:
            // limiting before rounding gives min(511, rounded value).
            if (textureMapping != kMappingSphere) {
                u = std::min(u, kLastPlanarTexel);
                v = std::min(v, kLastPlanarTexel);
            }
            mesh.textureCoords[i] = {toTexel(u), toTexel(v)};
        }
    };
    forPieces(pool, mesh.vertexCount, pieceSizeFor(pool, mesh.vertexCount), texels);
}

void refreshObject(Mesh& mesh, int textureMapping, WorkerPool* pool) {
    // model' = (model - c) * s = model * s - c * s.
    const CentreScale done = centreAndScale(mesh.vertices, mesh.vertexCount, pool);
    const double shift[3] = {-double{done.centre[0]} * done.scale, -double{done.centre[1]} * done.scale,
                             -double{done.centre[2]} * done.scale};
    foldSimilarity(mesh.placement, done.scale, shift);
    computeFaceNormals(mesh, pool);
    computeVertexNormals(mesh, pool);
    computeTextureCoords(mesh, textureMapping, pool);
}

}  // namespace ostrevan
