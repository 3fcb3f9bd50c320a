#include "raster/look.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "raster/skeleton.h"
#include "raster/span_pixels.h"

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

// The attributes in LookRun order: depth, normal x, y, z, blue, green, red, u, v.
constexpr int kAttributes = 9;

// One attribute over the viewport: value(x, y) = at + dx * (x - x0) + dy * (y - y0).
struct Plane {
    double at, dx, dy;
};

inline float minf(float a, float b) { return a < b ? a : b; }  // minps: b when either is NaN

inline int channelOf(float v) {
    return std::clamp(_mm_cvtss_si32(_mm_set_ss(minf(255.0f, v))), 0, 255);
}

// (a * (256 - f) + b * f) >> 8 for 8-bit a, b and 0 <= f <= 255.
inline int blend(int a, int b, int f) { return (a * (256 - f) + b * f) >> 8; }

// The image's texel channel (shift 0 blue, 8 green, 16 red) at 24.8 image coordinates, bilinear
// between the four texels around it, repeating.
inline int sampleChannel(const LookRun& run, std::int32_t u, std::int32_t v, int shift) {
    const std::int32_t wMask = (1 << run.widthLog2) - 1, hMask = (1 << run.heightLog2) - 1;
    const std::int32_t x0 = (u >> 8) & wMask, x1 = ((u >> 8) + 1) & wMask;
    const std::int32_t y0 = ((v >> 8) & hMask) << run.widthLog2, y1 = (((v >> 8) + 1) & hMask) << run.widthLog2;
    const int fu = u & 255, fv = v & 255;
    const auto at = [&](std::int32_t i) { return static_cast<int>((run.texels[i] >> shift) & 0xff); };
    return blend(blend(at(y0 + x0), at(y0 + x1), fu), blend(at(y1 + x0), at(y1 + x1), fu), fv);
}

// The scalar twin of the vector pixel loop: pixel i takes every attribute as start + step * i.
template <bool Textured>
void lookPixelsScalar(const LookRun& run, int count, float* depth, std::uint32_t* frame) {
    for (int x = 0; x < count; ++x) {
        const float i = static_cast<float>(x);
        const auto at = [&](const FloatRun& r) { return r.start + r.step * i; };
        const float z = at(run.depth);
        if (!(z < depth[x])) continue;
        depth[x] = z;
        const float nx = at(run.normalX), ny = at(run.normalY), nz = at(run.normalZ);
        const float facing = minf(std::fabs(nz) / std::sqrt(nx * nx + ny * ny + nz * nz), 1.0f);
        const float k = (kLookAmbient + kLookDiffuse * facing) * kLookUnit;
        float texel[3] = {255.0f, 255.0f, 255.0f};
        if constexpr (Textured) {
            const std::int32_t u = _mm_cvtss_si32(_mm_set_ss(at(run.u)));
            const std::int32_t v = _mm_cvtss_si32(_mm_set_ss(at(run.v)));
            for (int c = 0; c < 3; ++c) texel[c] = static_cast<float>(sampleChannel(run, u, v, 8 * c));
        }
        const int blue = channelOf(at(run.blue) * texel[0] * k);
        const int green = channelOf(at(run.green) * texel[1] * k);
        const int red = channelOf(at(run.red) * texel[2] * k);
        frame[x] = static_cast<std::uint32_t>(blue | green << 8 | red << 16);
    }
}

// A plane through the corners' values; the corners are points of a triangle of area det.
Plane planeOf(const int x[3], const int y[3], const double a[3], double det) {
    const double dx1 = x[1] - x[0], dy1 = y[1] - y[0], dx2 = x[2] - x[0], dy2 = y[2] - y[0];
    const double da1 = a[1] - a[0], da2 = a[2] - a[0];
    return {a[0], (da1 * dy2 - da2 * dy1) / det, (da2 * dx1 - da1 * dx2) / det};
}

// The float nearest v, for any v a plane gives (NaN stays NaN).
float toFloat(double v) { return static_cast<float>(std::clamp(v, -1.0e38, 1.0e38)); }

// Keeps a value where floats hold it with room; far-off texture coordinates only lose detail.
double bounded(double v) { return std::clamp(v, -1.0e9, 1.0e9); }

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
    const double width = image ? static_cast<double>(1 << image->widthLog2) : 1.0;
    const double height = image ? static_cast<double>(1 << image->heightLog2) : 1.0;
    // The image repeats, so the triangle's coordinates move by whole images to start near 0;
    // rows count down from the image's top (v runs upwards). A texel's centre is at its
    // coordinate + 0.5, hence the half texel (128 in 24.8) taken off.
    const double uShift = std::floor(std::min({vertices[0].u, vertices[1].u, vertices[2].u}));
    const double vShift = std::floor(std::min({-vertices[0].v, -vertices[1].v, -vertices[2].v}));
    const float base[3] = {surface.blue, surface.green, surface.red};
    double values[kAttributes][3];
    for (int i = 0; i < 3; ++i) {
        const LookVertex& c = vertices[i];
        values[0][i] = c.depth;
        values[1][i] = c.normalX;
        values[2][i] = c.normalY;
        values[3][i] = c.normalZ;
        for (int k = 0; k < 3; ++k) values[4 + k][i] = static_cast<double>(base[k]) * ((c.colour >> (8 * k)) & 0xff);
        values[7][i] = bounded((c.u - uShift) * width * 256.0 - 128.0);
        values[8][i] = bounded((-c.v - vShift) * height * 256.0 - 128.0);
    }
    Plane planes[kAttributes];
    for (int k = 0; k < kAttributes; ++k) planes[k] = planeOf(x, y, values[k], det);

    LookRun run{};
    FloatRun* runs[kAttributes] = {&run.depth, &run.normalX, &run.normalY, &run.normalZ, &run.blue,
                                   &run.green, &run.red,     &run.u,       &run.v};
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
            for (int k = 0; k < kAttributes; ++k) {
                const Plane& p = planes[k];
                runs[k]->start = toFloat(p.at + p.dx * (range.left - x[0]) + p.dy * (row - y[0]));
                runs[k]->step = toFloat(p.dx);
            }
            const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(row) * target.width + range.left;
            const int count = range.right - range.left;
            float* depth = target.depthFloat + at;
            std::uint32_t* frame = target.frame + at;
            if (decltype(vector)::value && vectorSpan(target.lanes, count, kLookVectorWidths))
                lookPixels(target.lanes, run, count, depth, frame);
            else if (image)
                lookPixelsScalar<true>(run, count, depth, frame);
            else
                lookPixelsScalar<false>(run, count, depth, frame);
        });
}

}  // namespace ostrevan
