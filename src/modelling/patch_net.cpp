#include "modelling/patch_net.h"

#include <xmmintrin.h>

#include <cstddef>

#include "raster/plain_line.h"

namespace ostrevan {

namespace {

struct Pixel {
    int x, y;
};

// Nearest integer, ties to even; NaN and out-of-range values give INT_MIN, which every
// bounds test below rejects.
inline Pixel toPixel(const Vec3& p) { return {_mm_cvtss_si32(_mm_set_ss(p.x)), _mm_cvtss_si32(_mm_set_ss(p.y))}; }

}  // namespace

void drawControlNet(DrawTarget& target, std::uint32_t* frameBuffer, const Viewport& viewport,
                    const PatchSets& sets) {
    const PatchModel* model = currentPatchModel(sets);
    if (!model) return;
    const int vw = viewport.VW, vh = viewport.VH;
    target.buffer = frameBuffer;
    target.pitch = viewport.VW;
    target.colour = kGreen;

    // The line drawer does not clip, so a segment is drawn only with both ends inside.
    const auto inside = [&](Pixel p) { return p.x > 0 && p.x <= vw - 1 && p.y > 0 && p.y <= vh - 1; };
    const auto segment = [&](Pixel a, Pixel b) {
        if (inside(a) && inside(b)) drawPlainLine(target, a.x, a.y, b.x, b.y);
    };
    for (int p = 0; p < model->patchCount; ++p) {
        Pixel c[16];
        for (int k = 0; k < 16; ++k) c[k] = toPixel(sets.projectedControlPoints[model->patches[p][k]]);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 3; ++j) segment(c[4 * i + j], c[4 * i + j + 1]);
        for (int k = 0; k < 12; ++k) segment(c[k], c[k + 4]);
    }

    for (int p = 0; p < model->patchCount; ++p) {
        for (int k = 0; k < 16; ++k) {
            const Pixel m = toPixel(sets.projectedControlPoints[model->patches[p][k]]);
            if (!(m.x > 4 && m.x < vw - 4 && m.y > 4 && m.y < vh - 4)) continue;
            for (int y = m.y - 3; y <= m.y + 2; ++y)
                for (int x = m.x - 3; x <= m.x + 2; ++x) frameBuffer[static_cast<std::size_t>(y) * vw + x] = kYellow;
        }
    }
}

}  // namespace ostrevan
