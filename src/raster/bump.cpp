#include "raster/bump.h"

#include <emmintrin.h>

#include "raster/skeleton.h"
#include "raster/span_pixels.h"
#include "scene/estimates.h"

// Fixed point here is 24.8 (value * 256) for x, depth and the texture and light coordinates.
// The coordinates advance by 255, not 256, per whole corner difference; the bump textured model
// forms every edge and span step in single precision with that factor, x and depth included.
namespace ostrevan {
namespace {

enum class Model { bump, doubleTextured, bumpTextured };

// What moves along the edges: depth and the coordinates, tu, tv, lu, lv and, for the bump
// textured model, the texture coordinate copy mu, mv.
template <Model M>
struct Attributes {
    static constexpr int kCoords = M == Model::bumpTextured ? 6 : 4;
    struct Vertex {
        std::int16_t depth16;
        std::int16_t c[kCoords];
    };
    struct Side {
        std::int32_t depth;
        std::int32_t c[kCoords];
    };
    static Side start(const Vertex& v) {
        Side s;
        s.depth = toFixed<8>(v.depth16);
        for (int i = 0; i < kCoords; ++i) s.c[i] = toFixed<8>(v.c[i]);
        return s;
    }
    static Side step(const Vertex& from, const Vertex& to, int dy) {
        Side s;
        if constexpr (M == Model::bumpTextured) {
            s.depth = floatStep(difference16(to.depth16, from.depth16), dy);
            for (int i = 0; i < kCoords; ++i) s.c[i] = floatStep(difference16(to.c[i], from.c[i]), dy);
        } else {
            s.depth = toFixed<8>(difference16(to.depth16, from.depth16)) / dy;
            // 255 times the reciprocal estimate of dy, both products in single precision.
            const float scale = rcpEstimate(static_cast<float>(dy)) * 255.0f;
            for (int i = 0; i < kCoords; ++i)
                s.c[i] = roundToInt(static_cast<float>(difference16(to.c[i], from.c[i])) * scale);
        }
        return s;
    }
    static Side zero() { return Side{}; }
    static void advance(Side& side, const Side& step) {
        side.depth = wrapAdd(side.depth, step.depth);
        for (int i = 0; i < kCoords; ++i) side.c[i] = wrapAdd(side.c[i], step.c[i]);
    }
    static void skip(Side& side, const Side& step, int rows) {
        side.depth = wrapSkip(side.depth, step.depth, rows);
        for (int i = 0; i < kCoords; ++i) side.c[i] = wrapSkip(side.c[i], step.c[i], rows);
    }
    // The bump textured edges step x by the same single-precision rule as their attributes.
    static std::int32_t xStep(int dx, int dy)
        requires(M == Model::bumpTextured)
    {
        return floatStep(dx, dy);
    }
    // difference / (dy / 255) in single precision, rounded to nearest even.
    static std::int32_t floatStep(std::int32_t difference, int dy) {
        return roundToInt(static_cast<float>(difference) / (static_cast<float>(dy) / 255.0f));
    }
};

// (L * T) >> 8 for each of the four bytes.
inline std::uint32_t modulate(std::uint32_t light, std::uint32_t texel) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i l = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(light)), zero);
    const __m128i t = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(texel)), zero);
    __m128i p = _mm_srli_epi16(_mm_mullo_epi16(l, t), 8);
    p = _mm_packus_epi16(p, p);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(p));
}

// The EnvironmentMap texel at the light coordinate moved by the bump slope under the texture
// coordinate; 0 when the moved coordinate leaves the map.
inline std::uint32_t bumpedLight(const EnvironmentMap& environment, const BumpMap& bump, std::int32_t tu,
                                 std::int32_t tv, std::int32_t lu, std::int32_t lv) {
    const BumpSlope slope = bumpGradient(bump, tu, tv);
    const std::int32_t column = lu + slope.h, row = lv + slope.g;
    if (static_cast<std::uint32_t>(column) >= kMapSize || static_cast<std::uint32_t>(row) >= kMapSize) return 0;
    return environment.texels[row * kMapSize + column];
}

struct Maps {
    const EnvironmentMap* environment;
    const BumpMap* bump;
    const TextureMap* texture;
};

// Double texture mapping has vector pixel loops. Those built for the two bump models, which read
// five or six texels a pixel through gathers, were no faster than the scalar loop on an AMD EPYC
// (Zen 3) with AVX2 and slower with SSE, so these keep the scalar loop alone.
template <Model M>
constexpr bool kVectorised = M == Model::doubleTextured;

// One span of any of the three models, with the vector loops (Vector, only where kVectorised) or
// with the scalar loop alone, for the triangles that triangleMayVectorise turns away. End is
// BumpSpanEnd, or BumpTexturedSpanEnd for the bump textured model.
template <Model M, bool Vector, class End>
void familySpan(int y, const End& endA, const End& endB, const Band& band, FrameTarget& target, const Maps& maps) {
    const End* left = &endA;
    const End* right = &endB;
    SpanRange range;
    if (!prepareSpan(y, left, right, SpanWindow{band.top, band.bottom, 0, target.width}, range)) return;
    const End& a = *left;
    const End& b = *right;
    const int n = range.length, k = range.clipped;
    const float width = static_cast<float>(n);
    const auto coordStep = [width](std::int32_t left, std::int32_t right) {
        return roundToInt(static_cast<float>(right - left) / width);
    };
    const std::int32_t depthStep =
        M == Model::bumpTextured ? coordStep(a.depth, b.depth) : (b.depth - a.depth) / n;
    const auto clip = [k](std::int32_t value, std::int32_t step) { return wrapAdd(value, wrapMultiply(step, k)); };

    std::int32_t z = clip(a.depth, depthStep);
    // Texture and light coordinates step together as one vector: tu, tv, lu, lv.
    const __m128i coordsStep =
        _mm_setr_epi32(coordStep(a.tu, b.tu), coordStep(a.tv, b.tv), coordStep(a.lu, b.lu), coordStep(a.lv, b.lv));
    alignas(16) std::int32_t steps[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(steps), coordsStep);
    __m128i coords = _mm_setr_epi32(clip(a.tu, steps[0]), clip(a.tv, steps[1]), clip(a.lu, steps[2]),
                                    clip(a.lv, steps[3]));
    // The bump textured model's texture coordinate copy in lanes 0 and 1.
    __m128i mapCoords = _mm_setzero_si128(), mapCoordsStep = _mm_setzero_si128();
    if constexpr (M == Model::bumpTextured) {
        const std::int32_t muStep = coordStep(a.mu, b.mu), mvStep = coordStep(a.mv, b.mv);
        mapCoordsStep = _mm_setr_epi32(muStep, mvStep, 0, 0);
        mapCoords = _mm_setr_epi32(clip(a.mu, muStep), clip(a.mv, mvStep), 0, 0);
    }

    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(y) * target.width;
    std::int32_t* depth = target.depth + row;
    std::uint32_t* frame = target.frame + row;
    if constexpr (Vector) {
        static_assert(kVectorised<M>);
        if (const int count = range.right - range.left; vectorSpan(target.lanes, count, kDoubleTexturedVectorWidths)) {
            const DoubleTexturedRun run{{z, depthStep},
                                        {clip(a.tu, steps[0]), steps[0]},
                                        {clip(a.tv, steps[1]), steps[1]},
                                        {clip(a.lu, steps[2]), steps[2]},
                                        {clip(a.lv, steps[3]), steps[3]},
                                        maps.environment,
                                        maps.texture};
            doubleTexturedPixels(target.lanes, run, count, depth + range.left, frame + range.left);
            return;
        }
    }
    // One pixel per step; for double texture mapping the scalar twin of the vector loops.
    for (int x = range.left; x < range.right; ++x) {
        if (z < depth[x]) {
            alignas(16) std::int32_t w[4];  // TU, TV, LU, LV
            _mm_store_si128(reinterpret_cast<__m128i*>(w), _mm_srai_epi32(coords, 8));
            std::uint32_t colour;
            if constexpr (M == Model::bump) {
                colour = bumpedLight(*maps.environment, *maps.bump, w[0], w[1], w[2], w[3]);
            } else if constexpr (M == Model::doubleTextured) {
                const std::uint32_t light = maps.environment->texels[mapIndex(w[2], w[3])];
                const std::uint32_t texel = maps.texture->texels[mapIndex(w[0], w[1])];
                colour = modulate(light, texel) | 0xff000000u;
            } else {
                const std::uint32_t light = bumpedLight(*maps.environment, *maps.bump, w[0], w[1], w[2], w[3]);
                if (light != 0) {
                    const __m128i m = _mm_srai_epi32(mapCoords, 8);
                    const std::int32_t mu = _mm_cvtsi128_si32(m), mv = _mm_cvtsi128_si32(_mm_srli_si128(m, 4));
                    colour = modulate(light, maps.texture->texels[mapIndex(mu, mv)]);
                } else {
                    colour = 0;  // outside the map; a zero light texel modulates to 0 as well
                }
            }
            depth[x] = z;
            frame[x] = colour;
        }
        z = wrapAdd(z, depthStep);
        coords = _mm_add_epi32(coords, coordsStep);
        if constexpr (M == Model::bumpTextured) mapCoords = _mm_add_epi32(mapCoords, mapCoordsStep);
    }
}

template <Model M, class Span>
void familyTriangle(const typename Attributes<M>::Vertex corners[3], const ScreenPoint points[3],
                    const Band& band, SpanLanes lanes, const Span& span) {
    using Attr = Attributes<M>;
    SkeletonVertex<typename Attr::Vertex> v[3];
    for (int i = 0; i < 3; ++i) v[i] = {points[i].x, points[i].y, corners[i]};
    sortByRow(v);
    if (rowsMissBand(v, band.top, band.bottom)) return;
    if constexpr (kVectorised<M>)
        walkTriangleForLanes<8, Attr>(v, band.top, band.bottom, lanes, kDoubleTexturedVectorWidths, span);
    else
        walkTriangleWith<8, Attr, false>(v, band.top, band.bottom, span);
}

template <Model M>
void fillFamily(const BumpVertex vertices[3], const Band& band, FrameTarget& target, const Maps& maps) {
    using Attr = Attributes<M>;
    typename Attr::Vertex corners[3];
    ScreenPoint points[3];
    for (int i = 0; i < 3; ++i) {
        const BumpVertex& c = vertices[i];
        corners[i] = {c.depth16, {c.texture.u, c.texture.v, c.light.u, c.light.v}};
        points[i] = c.point;
    }
    familyTriangle<M>(corners, points, band, target.lanes,
                      [&](auto vector, int y, int xA, const typename Attr::Side& sA, int xB,
                          const typename Attr::Side& sB) {
                          const BumpSpanEnd endA{xA, sA.depth, sA.c[0], sA.c[1], sA.c[2], sA.c[3]};
                          const BumpSpanEnd endB{xB, sB.depth, sB.c[0], sB.c[1], sB.c[2], sB.c[3]};
                          familySpan<M, decltype(vector)::value>(y, endA, endB, band, target, maps);
                      });
}

}  // namespace

void bumpSpan(int y, const BumpSpanEnd& a, const BumpSpanEnd& b, const Band& band, FrameTarget& target,
              const EnvironmentMap& environment, const BumpMap& bump) {
    familySpan<Model::bump, false>(y, a, b, band, target, Maps{&environment, &bump, nullptr});
}

void doubleTexturedSpan(int y, const BumpSpanEnd& a, const BumpSpanEnd& b, const Band& band, FrameTarget& target,
                        const EnvironmentMap& environment, const TextureMap& texture) {
    familySpan<Model::doubleTextured, true>(y, a, b, band, target, Maps{&environment, nullptr, &texture});
}

void bumpTexturedSpan(int y, const BumpTexturedSpanEnd& a, const BumpTexturedSpanEnd& b, const Band& band,
                      FrameTarget& target, const EnvironmentMap& environment, const BumpMap& bump, const TextureMap& texture) {
    familySpan<Model::bumpTextured, false>(y, a, b, band, target, Maps{&environment, &bump, &texture});
}

void fillBumpTriangle(const BumpVertex vertices[3], const Band& band, FrameTarget& target,
                      const EnvironmentMap& environment, const BumpMap& bump) {
    fillFamily<Model::bump>(vertices, band, target, Maps{&environment, &bump, nullptr});
}

void fillDoubleTexturedTriangle(const BumpVertex vertices[3], const Band& band, FrameTarget& target,
                                const EnvironmentMap& environment, const TextureMap& texture) {
    fillFamily<Model::doubleTextured>(vertices, band, target, Maps{&environment, nullptr, &texture});
}

void fillBumpTexturedTriangle(const BumpVertex vertices[3], const Band& band, FrameTarget& target,
                              const EnvironmentMap& environment, const BumpMap& bump, const TextureMap& texture,
                              const TexCoord textureCoords[3]) {
    using Attr = Attributes<Model::bumpTextured>;
    Attr::Vertex corners[3];
    ScreenPoint points[3];
    for (int i = 0; i < 3; ++i) {
        const BumpVertex& c = vertices[i];
        corners[i] = {c.depth16,
                      {c.texture.u, c.texture.v, c.light.u, c.light.v, textureCoords[i].u, textureCoords[i].v}};
        points[i] = c.point;
    }
    const Maps maps{&environment, &bump, &texture};
    familyTriangle<Model::bumpTextured>(
        corners, points, band, target.lanes,
        [&](auto vector, int y, int xA, const Attr::Side& sA, int xB, const Attr::Side& sB) {
            const BumpTexturedSpanEnd endA{xA, sA.depth, sA.c[0], sA.c[1], sA.c[2], sA.c[3], sA.c[4], sA.c[5]};
            const BumpTexturedSpanEnd endB{xB, sB.depth, sB.c[0], sB.c[1], sB.c[2], sB.c[3], sB.c[4], sB.c[5]};
            familySpan<Model::bumpTextured, decltype(vector)::value>(y, endA, endB, band, target, maps);
        });
}

}  // namespace ostrevan
