#pragma once
// The texture area (the rectangle that limits subdivision), its two draggable corners, and the
// right-button shift of the texture.
#include <cstdint>

#include "modelling/pick_buffer.h"
#include "raster/draw_target.h"
#include "render/viewport.h"
#include "shading/maps.h"

namespace ostrevan {

// Two corners in viewport pixels; they may be in any order, every user takes the rectangle
// they span.
struct TextureArea {
    float x0, y0;  // first corner
    float x1, y1;  // second corner
};

// The start-up area: (7, 7) and (VW - 7, VH - 7).
TextureArea initialTextureArea(const Viewport& viewport);

// The area carried over to a resized viewport: each axis is stretched so that the start-up
// corners of `from` land on those of `to`, then limited to 6 .. VW - 6 and 6 .. VH - 6.
TextureArea refitTextureArea(const TextureArea& area, const Viewport& from, const Viewport& to);

// Clears the PickBuffer, points `target` at frameBuffer (pitch VW, green) and draws the
// rectangle between the corners rounded to nearest (ties to even), then a marker at the first
// corner with kFirstCornerRecord and one at the second with kSecondCornerRecord. The corners
// must lie inside the viewport (moveAreaCorner keeps them 6 pixels inside).
void drawTextureArea(const TextureArea& area, DrawTarget& target, std::uint32_t* frameBuffer,
                     const PickBuffer& pick);

// Which corner a drag moves.
enum CornerDrag : int { kNoCornerDrag = 0, kSecondCornerDrag = 1, kFirstCornerDrag = 2 };

// The corner press at viewport pixel (x, y): the low 16 bits of the 32-bit record there give
// kSecondCornerDrag (0xfffe) or kFirstCornerDrag (0xffff); anything else gives kNoCornerDrag.
int cornerDragAt(const PickBuffer& pick, int x, int y);

// A mouse move while textureAreaDrag names a corner (a CornerDrag): that corner becomes
// (x, y) limited to 6 .. VW - 6 and 6 .. VH - 6. Other values change nothing.
void moveAreaCorner(TextureArea& area, int textureAreaDrag, const Viewport& viewport, int x, int y);

// Shifts the texture by (dx, dy) texels, previous mouse position minus new: dy > 0 moves the
// image up, dy < 0 down, then dx > 0 moves every row left, dx < 0 right; the rows or columns
// without a source keep their content. A delta of 512 or more in magnitude leaves that axis
// as it is, since no texel has a source inside the map.
void scrollTexture(TextureMap& texture, std::int16_t dx, std::int16_t dy);

}  // namespace ostrevan
