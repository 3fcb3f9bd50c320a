#pragma once
// The vector pixel loops of the span routines: four pixels per instruction in SSE registers or
// eight in AVX2 registers, one lane per pixel. Each span routine clips its span and forms its
// per-pixel steps itself, then hands the result here as a run; the scalar twin of each loop
// stays beside its span routine and is the rule these loops reproduce bit for bit.
//
// Pixel i of a run (i = 0 at the first drawn pixel) has the values start + i * step with 32-bit
// wrap-around for the integer attributes, which is what adding the step i times gives. The float
// attributes of the Phong run are added step by step in single precision, as the scalar loop does.
#include <xmmintrin.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "raster/skeleton.h"
#include "raster/span_lanes.h"
#include "shading/maps.h"

namespace ostrevan {

struct PhongLights;

// One linearly stepped integer attribute: its value at the first drawn pixel and its step.
struct LinearRun {
    std::int32_t start, step;
};

// Depth and the three colours in 24.8; a pixel takes colour >> 8 per channel, clamped to 0..255,
// with bits 24-31 zero.
struct GouraudRun {
    LinearRun depth, blue, green, red;
};

// Depth, colours, u and v in 24.8; a pixel takes per channel (texel * (shade >> 8)) >> 8.
struct GouraudTexturedRun {
    LinearRun depth, blue, green, red, u, v;
    const TextureMap* texture;
};

// Depth, u and v in 24.8; a pixel takes the whole map texel at texelIndex24(u, v).
struct TexturedRun {
    LinearRun depth, u, v;
    const std::uint32_t* map;  // 262144 texels
};

// Depth, texture coordinate (tu, tv) and light coordinate (lu, lv) in 24.8; a pixel takes per
// byte (L * T) >> 8 of the EnvironmentMap texel L at the light coordinate and the TextureMap
// texel T at the texture coordinate, with byte 3 set to 0xFF.
struct DoubleTexturedRun {
    LinearRun depth, tu, tv, lu, lv;
    const EnvironmentMap* environment;
    const TextureMap* texture;
};

// The normal x, y, z in lanes 0-2 and the depth in lane 3, at the first drawn pixel, and the
// per-pixel step of each lane.
struct PhongRun {
    __m128 start, step;
    const PhongLights* lights;
};

// The attributes of the look's run, in this order.
enum LookAttribute : int { kLookDepth, kLookNormalX, kLookNormalY, kLookNormalZ, kLookBlue, kLookGreen, kLookRed,
                           kLookU, kLookV, kLookAttributes };

// The file's own look: per pixel i the depth, the normal, the colour channels (base colour times
// vertex colour, 0..255) and the image coordinates (24.8 texels), each start + step * i in single
// precision. A pixel's light is kLookAmbient + kLookDiffuse * min(|nz| * rsqrtEstimate(n . n), 1)
// (1 for a zero normal), and each channel c * t * (light * kLookUnit) rounded and clamped to
// 0..255, t the image's bilinear texel channel (or 255 without an image: texels nullptr).
struct LookRun {
    alignas(16) float start[12];  // by LookAttribute; the last three lanes unused
    alignas(16) float step[12];
    const std::uint32_t* texels;  // (1 << widthLog2) x (1 << heightLog2), row by row
    int widthLog2, heightLog2;
};
inline constexpr float kLookAmbient = 0.3f, kLookDiffuse = 0.7f, kLookUnit = 1.0f / 255.0f;

// The narrowest spans that take the vector loops with the SSE and with the AVX2 lanes, by family:
// narrower spans, and every span with the scalar lanes, take the scalar twin, which is quicker for
// them. Measured with the span micro-benchmark (bench/span_micro.cpp) on an AMD EPYC: the scalar
// Gouraud loops take about two cycles a pixel, so their vector loops only win on wide spans. With
// the AVX-512 lanes the Gouraud and textured spans take masked lanes, which touch only the span's
// pixels, inside walks compiled for them that keep every value in registers; measured with frames
// (bench/frame_bench.cpp) they pay from one pixel. The other families take their AVX2 loops there.
struct VectorSpanWidths {
    int sse, avx2, avx512;
};
inline constexpr VectorSpanWidths kGouraudVectorWidths{40, 16, 1};
inline constexpr VectorSpanWidths kGouraudTexturedVectorWidths{40, 16, 16};
inline constexpr VectorSpanWidths kTexturedVectorWidths{40, 16, 1};
inline constexpr VectorSpanWidths kDoubleTexturedVectorWidths{40, 16, 16};
inline constexpr VectorSpanWidths kLookVectorWidths{4, 8, 8};

// True when a span of count pixels takes the vector loops below. Inline, as it runs once per span.
inline bool vectorSpan(SpanLanes lanes, int count, VectorSpanWidths widths) {
    switch (lanes) {
        case SpanLanes::avx512: return count >= widths.avx512;
        case SpanLanes::avx2: return count >= widths.avx2;
        case SpanLanes::sse: return count >= widths.sse;
        case SpanLanes::scalar: break;
    }
    return false;
}

// True when a triangle whose corners lie in columns x0, x1 and x2 may have a span that vectorSpan
// sends to the vector loops: its spans are no wider than its corners' columns reach.
inline bool triangleMayVectorise(SpanLanes lanes, int x0, int x1, int x2, VectorSpanWidths widths) {
    return vectorSpan(lanes, std::max({x0, x1, x2}) - std::min({x0, x1, x2}), widths);
}

// walkTriangle calling span(std::bool_constant<Vector>{}, y, xA, sideA, xB, sideB), for a span
// routine that leaves the vector loops out when Vector is false. One function per choice.
template <int XFrac, class Attr, bool Vector, class Span>
[[gnu::noinline]] void walkTriangleWith(const SkeletonVertex<typename Attr::Vertex> v[3], int firstRow, int endRow,
                                        const Span& span) {
    walkTriangle<XFrac, Attr>(v, firstRow, endRow,
                              [&](int y, int xA, const typename Attr::Side& sA, int xB, const typename Attr::Side& sB) {
                                  span(std::bool_constant<Vector>{}, y, xA, sA, xB, sB);
                              });
}

// Walks a triangle sorted by row as walkTriangle does, with Vector true only when
// triangleMayVectorise allows it. A narrow triangle's walk so calls a span routine that calls
// nothing further, which lets the walk keep its values in registers across each span.
template <int XFrac, class Attr, class Span>
void walkTriangleForLanes(const SkeletonVertex<typename Attr::Vertex> v[3], int firstRow, int endRow,
                          SpanLanes lanes, VectorSpanWidths widths, const Span& span) {
    if (triangleMayVectorise(lanes, v[0].x, v[1].x, v[2].x, widths))
        walkTriangleWith<XFrac, Attr, true>(v, firstRow, endRow, span);
    else
        walkTriangleWith<XFrac, Attr, false>(v, firstRow, endRow, span);
}

// The same for phongPixels, whose lighting pays for a vector loop from four pixels on: with the
// AVX2 lanes, spans of four to seven pixels take the SSE loop; the AVX-512 loop masks the lanes
// past a span's end, so any span of four or more takes it.
inline bool phongVectorSpan(SpanLanes lanes, int count) { return lanes != SpanLanes::scalar && count >= 4; }

// Each draws count pixels starting at depth[0] and frame[0] with lanes sse or avx2, for a count
// with vectorSpan true; a pixel is written, with its depth, only where its depth is below the
// stored one (signed integers, or floats for Phong).
void gouraudPixels(SpanLanes lanes, const GouraudRun& run, int count, std::int32_t* depth, std::uint32_t* frame);
void gouraudTexturedPixels(SpanLanes lanes, const GouraudTexturedRun& run, int count, std::int32_t* depth,
                           std::uint32_t* frame);
void texturedPixels(SpanLanes lanes, const TexturedRun& run, int count, std::int32_t* depth, std::uint32_t* frame);
void doubleTexturedPixels(SpanLanes lanes, const DoubleTexturedRun& run, int count, std::int32_t* depth,
                          std::uint32_t* frame);
void phongPixels(SpanLanes lanes, const PhongRun& run, int count, float* depth, std::uint32_t* frame);
void lookPixels(SpanLanes lanes, const LookRun& run, int count, float* depth, std::uint32_t* frame);

// The pixels of one group of the look's lanes sse or avx2: 4 or 8.
inline int lookGroupWidth(SpanLanes lanes) { return lanes >= SpanLanes::avx2 ? 8 : 4; }

// A look span narrower than one group of lanes sse or avx2, in that one group: depth[0] and
// frame[0] are lane 0, the span's pixels lanes first .. first + count - 1 (first + count <=
// lookGroupWidth). The other lanes are read and written back unchanged, so they must belong to
// the caller's band too.
void lookPixelsShort(SpanLanes lanes, const LookRun& run, int first, int count, float* depth, std::uint32_t* frame);

}  // namespace ostrevan
