/*
 * Keeps the texture area usable while the viewport is resized and its corners are dragged, and
 * shifts texels in place. drawTextureArea leaves a record at each corner in the PickBuffer,
 * cornerDragAt reads one back, and its result is what moveAreaCorner takes, so a press is judged
 * against the last drawing. scrollTexture stands apart and touches the texel map alone.
 */
#include "modelling/texture_area.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/plain_line.h"
#include "modelling/editing.h"

namespace ostrevan {

TextureArea initialTextureArea(const Viewport& viewport) {
    return {7.0f, 7.0f, static_cast<float>(viewport.VW - 7), static_cast<float>(viewport.VH - 7)};
}

namespace {

// One coordinate of a corner carried from a viewport side of `from` pixels to one of `to`.
float refitCoordinate(float value, int from, int to) {
    // The start-up corners sit 7 pixels inside each side, hence the 14. From 514 to 1014 the span
    // doubles from 500 to 1000, and 257 becomes 7 + 250 * 2 = 507. Without a positive span the
    // value scales with the whole side.
    const double span = from - 14, newSpan = to - 14;
    const double mapped = span > 0 ? 7 + (value - 7) * newSpan / span : double{value} * to / from;
    // std::clamp needs ordered bounds, so the inner max holds the upper one at 6 when `to` is
    // below 12.
    return static_cast<float>(std::clamp(mapped, 6.0, std::max(6.0, to - 6.0)));
}

}  // namespace

TextureArea refitTextureArea(const TextureArea& area, const Viewport& from, const Viewport& to) {
    return {refitCoordinate(area.x0, from.VW, to.VW), refitCoordinate(area.y0, from.VH, to.VH),
            refitCoordinate(area.x1, from.VW, to.VW), refitCoordinate(area.y1, from.VH, to.VH)};
}

void drawTextureArea(const TextureArea& area, DrawTarget& target, std::uint32_t* frameBuffer,
                     const PickBuffer& pick) {
    clearPickBuffer(pick);
    target.buffer = frameBuffer;
    target.pitch = pick.width;
    target.colour = kGreen;
    const auto pixel = [](float v) { return static_cast<std::uint16_t>(std::lrint(v)); };
    drawRectangle(target, pixel(area.x0), pixel(area.y0), pixel(area.x1), pixel(area.y1));
    drawPickMarker(frameBuffer, pick, area.x0, area.y0, wordRecord(kFirstCornerRecord));
    drawPickMarker(frameBuffer, pick, area.x1, area.y1, wordRecord(kSecondCornerRecord));
}

int cornerDragAt(const PickBuffer& pick, int x, int y) {
    const std::uint16_t low = recordHalf(readPickRecord(pick, x, y, 4), 0);
    if (low == (kSecondCornerRecord & 0xffff)) return kSecondCornerDrag;
    return low == (kFirstCornerRecord & 0xffff) ? kFirstCornerDrag : kNoCornerDrag;
}

// The corners are never reordered: dragging one past the other leaves x0 above x1, and the drag
// still moves the same corner.
void moveAreaCorner(TextureArea& area, int textureAreaDrag, const Viewport& viewport, int x, int y) {
    const ViewportPoint p = limitDragPosition(viewport, x, y);
    if (textureAreaDrag == kFirstCornerDrag) {
        area.x0 = static_cast<float>(p.x);
        area.y0 = static_cast<float>(p.y);
    } else if (textureAreaDrag == kSecondCornerDrag) {
        area.x1 = static_cast<float>(p.x);
        area.y1 = static_cast<float>(p.y);
    }
}

void scrollTexture(TextureMap& texture, std::int16_t dx, std::int16_t dy) {
    std::uint32_t* t = texture.texels;
    // The copies overlap; copying from ahead of the destination upwards, or from behind it
    // backwards, is exactly what memmove does.
    const int rows = dy < 0 ? -dy : dy;
    // With dy = 3, 509 rows move, row 3 lands on row 0, and rows 509 to 511 stay.
    if (rows > 0 && rows < kMapSize) {
        const std::size_t moved = static_cast<std::size_t>(kMapSize - rows) * kMapSize * sizeof(std::uint32_t);
        const std::size_t offset = static_cast<std::size_t>(rows) * kMapSize;
        if (dy > 0)
            std::memmove(t, t + offset, moved);
        else
            std::memmove(t + offset, t, moved);
    }
    const int columns = dx < 0 ? -dx : dx;
    if (columns > 0 && columns < kMapSize) {
        const std::size_t moved = static_cast<std::size_t>(kMapSize - columns) * sizeof(std::uint32_t);
        // Moving row by row keeps texels from spilling into the neighbouring row.
        for (int r = 0; r < kMapSize; ++r) {
            std::uint32_t* row = t + static_cast<std::size_t>(r) * kMapSize;
            if (dx > 0)
                std::memmove(row, row + columns, moved);
            else
                std::memmove(row + columns, row, moved);
        }
    }
}

}  // namespace ostrevan
