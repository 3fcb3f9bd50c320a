#include "raster/look.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "raster/skeleton.h"
#include "raster/span_pixels.h"
#include "scene/estimates.h"

// Edge x positions are 24.8 fixed point; every attribute is a float taken from its plane.
namespace ostrevan {
namespace {

// The walk only finds the spans; the attributes come from the planes.
struct SpanOnly {
    struct Vertex {};
    struct Side {};
    static Side start(const Vertex&) { return {}; }
    static Side step(const Vertex&, const Vertex&, int) { return {}; }
    static Side zero() { return {}; }
    static void advance(Side&, const Side&) {}
    static void skip(Side&, const Side&, int) {}
};

inline float minf(float a, float b) { return a < b ? a : b; }  // minps: b when either is NaN

inline int channelOf(float v) {
    return std::clamp(_mm_cvtss_si32(_mm_set_ss(minf(255.0f, v))), 0, 255);
}

// (a * (256 - f) + b * f) >> 8 for 8-bit a, b and 0 <= f <= 255.
inline int blend(int a, int b, int f) { return (a * (256 - f) + b * f) >> 8; }

// The image's texel channels (blue, green, red) at 24.8 image coordinates, bilinear between the
// four texels around it, repeating.
inline void sampleImage(const LookRun& run, std::int32_t u, std::int32_t v, float texel[3]) {
    const std::int32_t wMask = (1 << run.widthLog2) - 1, hMask = (1 << run.heightLog2) - 1;
    const std::int32_t x0 = (u >> 8) & wMask, x1 = ((u >> 8) + 1) & wMask;
    const std::int32_t y0 = ((v >> 8) & hMask) << run.widthLog2, y1 = (((v >> 8) + 1) & hMask) << run.widthLog2;
    const int fu = u & 255, fv = v & 255;
    const std::uint32_t t00 = run.texels[y0 + x0], t01 = run.texels[y0 + x1];
    const std::uint32_t t10 = run.texels[y1 + x0], t11 = run.texels[y1 + x1];
    for (int c = 0; c < 3; ++c) {
        const auto at = [&](std::uint32_t t) { return static_cast<int>((t >> (8 * c)) & 0xff); };
        texel[c] = static_cast<float>(blend(blend(at(t00), at(t01), fu), blend(at(t10), at(t11), fu), fv));
    }
}

// The scalar twin of the vector pixel loop: pixel i takes every attribute as start + step * i.
template <bool Textured>
void lookPixelsScalar(const LookRun& run, int count, float* depth, std::uint32_t* frame) {
    for (int x = 0; x < count; ++x) {
        const float i = static_cast<float>(x);
        const auto at = [&](int k) { return run.start[k] + run.step[k] * i; };
        const float z = at(kLookDepth);
        if (!(z < depth[x])) continue;
        depth[x] = z;
        const float nx = at(kLookNormalX), ny = at(kLookNormalY), nz = at(kLookNormalZ);
        const float facing = minf(std::fabs(nz) * rsqrtEstimate(nx * nx + ny * ny + nz * nz), 1.0f);
        const float k = (kLookAmbient + kLookDiffuse * facing) * kLookUnit;
        float texel[3] = {255.0f, 255.0f, 255.0f};
        if constexpr (Textured)
            sampleImage(run, _mm_cvtss_si32(_mm_set_ss(at(kLookU))), _mm_cvtss_si32(_mm_set_ss(at(kLookV))), texel);
        const int blue = channelOf(at(kLookBlue) * texel[0] * k);
        const int green = channelOf(at(kLookGreen) * texel[1] * k);
        const int red = channelOf(at(kLookRed) * texel[2] * k);
        frame[x] = static_cast<std::uint32_t>(blue | green << 8 | red << 16);
    }
}

}  // namespace

void fillLookTriangle(const LookVertex vertices[3], const LookSurface& surface, int top, int bottom,
                      FrameTarget& target) {
    SkeletonVertex<SpanOnly::Vertex> v[3];
    for (int i = 0; i < 3; ++i) v[i] = {vertices[i].point.x, vertices[i].point.y, {}};
    sortByRow(v);
    if (rowsMissBand(v, top, bottom)) return;
    const int x[3] = {vertices[0].point.x, vertices[1].point.x, vertices[2].point.x};
    const int y[3] = {vertices[0].point.y, vertices[1].point.y, vertices[2].point.y};
    const double det = static_cast<double>(x[1] - x[0]) * (y[2] - y[0]) - static_cast<double>(x[2] - x[0]) * (y[1] - y[0]);
    if (det == 0.0) return;

    const LookImage* image = surface.image;
    const float width = image ? static_cast<float>(1 << image->widthLog2) : 1.0f;
    const float height = image ? static_cast<float>(1 << image->heightLog2) : 1.0f;
    // The image repeats, so the triangle's coordinates move by whole images to start near 0;
    // rows count down from the image's top (v runs upwards). A texel's centre is at its
    // coordinate + 0.5, hence the half texel (128 in 24.8) taken off. Far-off coordinates are
    // kept within floats' room, where they only lose detail.
    const float uShift = std::floor(std::min({vertices[0].u, vertices[1].u, vertices[2].u}));
    const float vShift = std::floor(std::min({-vertices[0].v, -vertices[1].v, -vertices[2].v}));
    const float base[3] = {surface.blue, surface.green, surface.red};
    const auto bounded = [](float c) { return std::clamp(c, -1.0e9f, 1.0e9f); };
    alignas(16) float values[3][12] = {};
    for (int i = 0; i < 3; ++i) {
        const LookVertex& c = vertices[i];
        float* value = values[i];
        value[kLookDepth] = c.depth;
        value[kLookNormalX] = c.normalX;
        value[kLookNormalY] = c.normalY;
        value[kLookNormalZ] = c.normalZ;
        for (int k = 0; k < 3; ++k) value[kLookBlue + k] = base[k] * static_cast<float>((c.colour >> (8 * k)) & 0xff);
        value[kLookU] = bounded((c.u - uShift) * width * 256.0f - 128.0f);
        value[kLookV] = bounded((-c.v - vShift) * height * 256.0f - 128.0f);
    }
    // Each attribute's plane value(x, y) = at + dx * (x - x0) + dy * (y - y0), four attributes to
    // a vector; the corners' offsets are whole numbers, exact in floats.
    alignas(16) float dx[12], dy[12];
    const __m128 dx1 = _mm_set1_ps(static_cast<float>(x[1] - x[0])), dy1 = _mm_set1_ps(static_cast<float>(y[1] - y[0]));
    const __m128 dx2 = _mm_set1_ps(static_cast<float>(x[2] - x[0])), dy2 = _mm_set1_ps(static_cast<float>(y[2] - y[0]));
    const __m128 inverse = _mm_set1_ps(static_cast<float>(1.0 / det));
    for (int k = 0; k < 12; k += 4) {
        const __m128 a0 = _mm_load_ps(values[0] + k);
        const __m128 d1 = _mm_sub_ps(_mm_load_ps(values[1] + k), a0), d2 = _mm_sub_ps(_mm_load_ps(values[2] + k), a0);
        _mm_store_ps(dx + k, _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(d1, dy2), _mm_mul_ps(d2, dy1)), inverse));
        _mm_store_ps(dy + k, _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(d2, dx1), _mm_mul_ps(d1, dx2)), inverse));
    }
    const float* at = values[0];
    LookRun run{};
    std::copy(dx, dx + 12, run.step);
    if (image) {
        run.texels = image->texels.data();
        run.widthLog2 = image->widthLog2;
        run.heightLog2 = image->heightLog2;
    }
    walkTriangleForLanes<8, SpanOnly>(
        v, top, bottom, target.lanes, kLookVectorWidths,
        [&](auto vector, int row, int xA, const SpanOnly::Side&, int xB, const SpanOnly::Side&) {
            const struct End { int x; } endA{xA}, endB{xB};
            const End* left = &endA;
            const End* right = &endB;
            SpanRange range;
            if (!prepareSpan(row, left, right, SpanWindow{top, bottom, 0, target.width}, range)) return;
            const __m128 across = _mm_set1_ps(static_cast<float>(range.left - x[0]));
            const __m128 down = _mm_set1_ps(static_cast<float>(row - y[0]));
            for (int k = 0; k < 12; k += 4)
                _mm_store_ps(run.start + k, _mm_add_ps(_mm_add_ps(_mm_load_ps(at + k), _mm_mul_ps(_mm_load_ps(dy + k), down)),
                                                       _mm_mul_ps(_mm_load_ps(dx + k), across)));
            const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(row) * target.width + range.left;
            const int count = range.right - range.left;
            float* depth = target.depthFloat + offset;
            std::uint32_t* frame = target.frame + offset;
            if (decltype(vector)::value && vectorSpan(target.lanes, count, kLookVectorWidths))
                lookPixels(target.lanes, run, count, depth, frame);
            else if (target.lanes != SpanLanes::scalar && target.width >= lookGroupWidth(target.lanes)) {
                // The one group that holds the span, within its row: the bands are whole rows.
                const int first = range.left - std::min(range.left, target.width - lookGroupWidth(target.lanes));
                lookPixelsShort(target.lanes, run, first, count, depth - first, frame - first);
            }
            else if (image)
                lookPixelsScalar<true>(run, count, depth, frame);
            else
                lookPixelsScalar<false>(run, count, depth, frame);
        });
}

}  // namespace ostrevan
