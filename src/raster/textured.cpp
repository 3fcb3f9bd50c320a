#include "raster/textured.h"

#include "raster/skeleton.h"
#include "raster/span_pixels.h"
#include "raster/texel_address.h"

// Fixed point here is 24.8 (value * 256) for x, u, v and depth.
namespace ostrevan {
namespace {

// Corner attributes in this order: u, v, depth16.
using TexturedAttributes = FixedAttributes<3>;

bool inMap(TexCoord uv) { return uv.u >= 0 && uv.u < kMapSize && uv.v >= 0 && uv.v < kMapSize; }

// texturedSpan, with the vector loops (Vector) or with the scalar twin alone, for the triangles
// that triangleMayVectorise turns away.
template <bool Vector>
void drawTexturedSpan(int y, const TexturedSpanEnd& endA, const TexturedSpanEnd& endB, const std::uint32_t* map,
                      int top, int bottom, FrameTarget& target) {
    const TexturedSpanEnd* left = &endA;
    const TexturedSpanEnd* right = &endB;
    SpanRange range;
    if (!prepareSpan(y, left, right, SpanWindow{top, bottom, 0, target.width}, range)) return;
    const TexturedSpanEnd& a = *left;
    const TexturedSpanEnd& b = *right;
    const int n = range.length, k = range.clipped;
    const std::int32_t uStep = (b.u - a.u) / n;
    const std::int32_t vStep = (b.v - a.v) / n;
    const std::int32_t depthStep = (b.depth - a.depth) / n;
    std::int32_t u = wrapAdd(a.u, wrapMultiply(uStep, k));
    std::int32_t v = wrapAdd(a.v, wrapMultiply(vStep, k));
    std::int32_t z = wrapAdd(a.depth, wrapMultiply(depthStep, k));

    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(y) * target.width;
    std::int32_t* depth = target.depth + row;
    std::uint32_t* frame = target.frame + row;
    if constexpr (Vector) {
        if (const int count = range.right - range.left; vectorSpan(target.lanes, count, kTexturedVectorWidths)) {
            texturedPixels(target.lanes, {{z, depthStep}, {u, uStep}, {v, vStep}, map}, count, depth + range.left,
                           frame + range.left);
            return;
        }
    }
    // The scalar twin of the vector loop: one pixel per step.
    for (int x = range.left; x < range.right; ++x) {
        if (z < depth[x]) {
            depth[x] = z;
            // The mask replaces a bounds test: the map wraps as one linear array.
            frame[x] = map[texelIndex24(u, v)];
        }
        z = wrapAdd(z, depthStep);
        u = wrapAdd(u, uStep);
        v = wrapAdd(v, vStep);
    }
}

}  // namespace

void texturedSpan(int y, const TexturedSpanEnd& a, const TexturedSpanEnd& b, const std::uint32_t* map, int top,
                  int bottom, FrameTarget& target) {
    drawTexturedSpan<true>(y, a, b, map, top, bottom, target);
}

void fillTexturedTriangle(const TexturedVertex vertices[3], const std::uint32_t* map, int top, int bottom,
                          FrameTarget& target) {
    SkeletonVertex<TexturedAttributes::Vertex> v[3];
    for (int i = 0; i < 3; ++i) {
        const TexturedVertex& c = vertices[i];
        v[i] = {c.point.x, c.point.y, {{c.uv.u, c.uv.v, c.depth16}}};
    }
    sortByRow(v);
    if (rowsMissBand(v, top, bottom)) return;
    for (int i = 0; i < 3; ++i)
        if (!inMap({v[i].attributes.a[0], v[i].attributes.a[1]})) return;
    walkTriangleForLanes<8, TexturedAttributes>(
        v, top, bottom, target.lanes, kTexturedVectorWidths,
        [&](auto vector, int y, int xA, const TexturedAttributes::Side& sA, int xB, const TexturedAttributes::Side& sB) {
            drawTexturedSpan<decltype(vector)::value>(y, {xA, sA.a[0], sA.a[1], sA.a[2]},
                                                      {xB, sB.a[0], sB.a[1], sB.a[2]}, map, top, bottom, target);
        });
}

}  // namespace ostrevan
