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

// The scalar twin of the vector pixel loop: one pixel per step.
void texturedPixelsScalar(TexturedRun run, int count, std::int32_t* depth, std::uint32_t* frame) {
    std::int32_t u = run.u.start, v = run.v.start, z = run.depth.start;
    for (int x = 0; x < count; ++x) {
        if (z < depth[x]) {
            depth[x] = z;
            // The mask replaces a bounds test: the map wraps as one linear array.
            frame[x] = run.map[texelIndex24(u, v)];
        }
        z = wrapAdd(z, run.depth.step);
        u = wrapAdd(u, run.u.step);
        v = wrapAdd(v, run.v.step);
    }
}

}  // namespace

void texturedSpan(int y, const TexturedSpanEnd& endA, const TexturedSpanEnd& endB, const std::uint32_t* map,
                  int top, int bottom, FrameTarget& target) {
    const TexturedSpanEnd* left = &endA;
    const TexturedSpanEnd* right = &endB;
    SpanRange range;
    if (!prepareSpan(y, left, right, SpanWindow{top, bottom, 0, target.width}, range)) return;
    const TexturedSpanEnd& a = *left;
    const TexturedSpanEnd& b = *right;
    const int n = range.length;
    const auto clipped = [&](std::int32_t value, std::int32_t step) {
        return LinearRun{wrapAdd(value, wrapMultiply(step, range.clipped)), step};
    };
    const TexturedRun run{clipped(a.u, (b.u - a.u) / n), clipped(a.v, (b.v - a.v) / n),
                          clipped(a.depth, (b.depth - a.depth) / n), map};
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(y) * target.width + range.left;
    const int count = range.right - range.left;
    if (vectorSpan(target.lanes, count, kTexturedVectorWidths))
        texturedPixels(target.lanes, run, count, target.depth + at, target.frame + at);
    else
        texturedPixelsScalar(run, count, target.depth + at, target.frame + at);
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
    walkTriangle<8, TexturedAttributes>(
        v, top, bottom, [&](int y, int xA, const TexturedAttributes::Side& sA, int xB, const TexturedAttributes::Side& sB) {
            texturedSpan(y, {xA, sA.a[0], sA.a[1], sA.a[2]}, {xB, sB.a[0], sB.a[1], sB.a[2]}, map, top, bottom,
                         target);
        });
}

}  // namespace ostrevan
