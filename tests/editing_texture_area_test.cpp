/*
 * Checks the texture area, a rectangle set by two draggable corners, and the in-place scrolling of
 * a texture. Drawing fills both the frame and the pick buffer, and grabbing a corner then reads
 * only the pick buffer, so drawTextureArea has to run before cornerDragAt. The corners may lie in
 * either order, and the selection must not depend on it. The scroll tests number every texel,
 * which turns each result into a lookup of its source position.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "editing_fixture.h"
#include "modelling/subdivision.h"
#include "modelling/texture_area.h"
#include "raster/draw_target.h"

namespace ostrevan {
namespace {

TEST(TextureArea, CornersAreGrabbedByTheirRecordsAndMovedInsideTheBorder) {
    TestScreen s;
    TextureArea area = initialTextureArea(s.viewport);
    EXPECT_EQ(area.x1, 57.0f);
    EXPECT_EQ(area.y1, 41.0f);
    DrawTarget target;
    drawTextureArea(area, target, s.frame.data(), s.pick);
    EXPECT_EQ(target.pitch, 64u);
    EXPECT_EQ(s.pixel(30, 7), kGreen);   // top edge
    EXPECT_EQ(s.pixel(57, 30), kGreen);  // right edge
    EXPECT_EQ(s.pixel(30, 30), 0u);
    EXPECT_EQ(s.pixel(5, 5), kYellow);   // first corner marker covers 4..9
    EXPECT_EQ(cornerDragAt(s.pick, 5, 5), kFirstCornerDrag);
    // One pixel right of and below the corner at (57, 41): the marker around a corner can be
    // grabbed, not just its exact point. The edge pixel below is drawn too, yet grabs nothing.
    EXPECT_EQ(cornerDragAt(s.pick, 58, 42), kSecondCornerDrag);
    EXPECT_EQ(cornerDragAt(s.pick, 30, 7), kNoCornerDrag);

    // Each coordinate is clamped by itself: x 70 stops at 58 and y 2 rises to 6. The next move
    // takes the second corner left of the first, and they stay unsorted.
    moveAreaCorner(area, kFirstCornerDrag, s.viewport, 70, 2);
    EXPECT_EQ(area.x0, 58.0f);
    EXPECT_EQ(area.y0, 6.0f);
    moveAreaCorner(area, kSecondCornerDrag, s.viewport, 20, 30);
    EXPECT_EQ(area.x1, 20.0f);
    EXPECT_EQ(area.y1, 30.0f);
    moveAreaCorner(area, kNoCornerDrag, s.viewport, 40, 40);
    EXPECT_EQ(area.x0, 58.0f);
    EXPECT_EQ(area.x1, 20.0f);
}

TEST(TextureArea, SwappedCornersGiveTheSameRectangleAndSelection) {
    // Two screens, because a second drawing into the same pick buffer would mix its records with
    // the first.
    TestScreen a, b;
    const TextureArea area{12.0f, 9.0f, 50.0f, 40.0f};
    const TextureArea swapped{50.0f, 40.0f, 12.0f, 9.0f};
    DrawTarget target;
    drawTextureArea(area, target, a.frame.data(), a.pick);
    drawTextureArea(swapped, target, b.frame.data(), b.pick);
    EXPECT_EQ(a.frame, b.frame);
    // The records trade places with the corners.
    EXPECT_EQ(cornerDragAt(a.pick, 12, 9), kFirstCornerDrag);
    EXPECT_EQ(cornerDragAt(b.pick, 12, 9), kSecondCornerDrag);

    // Smaller bounds are inside, larger bounds outside; "posi" needs the normal's sign bit.
    struct Case {
        Vec3 screen;
        float normalZ;
        bool facingOnly, selected;
    };
    // The last four points lie well inside, so the normal alone decides them. -0.0f passes
    // although it is not less than zero, which a plain comparison would get wrong.
    const Case cases[] = {
        {{12.0f, 9.0f, 0}, 1, false, true},     {{50.0f, 20.0f, 0}, 1, false, false},
        {{20.0f, 40.0f, 0}, 1, false, false},   {{49.99f, 39.99f, 0}, 1, false, true},
        {{11.99f, 20.0f, 0}, 1, false, false},  {{20.0f, 20.0f, 0}, 0.5f, true, false},
        {{20.0f, 20.0f, 0}, 0.0f, true, false}, {{20.0f, 20.0f, 0}, -0.0f, true, true},
        {{20.0f, 20.0f, 0}, -0.5f, true, true},
    };
    for (const Case& c : cases) {
        const Vec3 n{0, 0, c.normalZ};
        EXPECT_EQ(cornerSelected(c.screen, n, area, c.facingOnly), c.selected) << c.screen.x << "," << c.screen.y;
        EXPECT_EQ(cornerSelected(c.screen, n, swapped, c.facingOnly), c.selected) << c.screen.x << "," << c.screen.y;
    }
}

// Texel (row r, column c) holds r * 512 + c, so every texel says where it came from.
std::unique_ptr<TextureMap> numberedTexture() {
    auto t = std::make_unique<TextureMap>();
    for (int i = 0; i < kMapTexels; ++i) t->texels[i] = static_cast<std::uint32_t>(i);
    return t;
}

TEST(TextureScroll, ShiftsRowsThenColumnsKeepingTheUncoveredTexels) {
    struct Case {
        std::int16_t dx, dy;
    };
    // Both signs matter when shifting in place: with dy = -2, copying from the top down would give
    // row 4 the former row 0, since row 2 is already overwritten. With (511, -511), row 511 column
    // 0 ends as 0 * 512 + 511 = 511.
    const Case cases[] = {{10, 0}, {-7, 0}, {0, 3}, {0, -2}, {5, -4}, {511, -511}};
    for (const Case& c : cases) {
        const auto t = numberedTexture();
        scrollTexture(*t, c.dx, c.dy);
        for (int r = 0; r < kMapSize; ++r) {
            // Rows: source row r + dy where it exists, otherwise the row itself.
            const int sr = r + c.dy >= 0 && r + c.dy < kMapSize ? r + c.dy : r;
            for (int col = 0; col < kMapSize; ++col) {
                const int sc = col + c.dx >= 0 && col + c.dx < kMapSize ? col + c.dx : col;
                ASSERT_EQ(t->texels[r * kMapSize + col], static_cast<std::uint32_t>(sr * kMapSize + sc))
                    << "delta " << c.dx << "," << c.dy << " at row " << r << " column " << col;
            }
        }
    }
}

TEST(TextureScroll, DeltasOf512OrMoreLeaveTheirAxisAlone) {
    const auto t = numberedTexture();
    // -32768 has no positive counterpart in 16 bits, so its range check cannot rely on negating it
    // there.
    scrollTexture(*t, 512, -32768);
    scrollTexture(*t, -600, 512);
    for (int i = 0; i < kMapTexels; ++i) ASSERT_EQ(t->texels[i], static_cast<std::uint32_t>(i));
    scrollTexture(*t, 3, 700);  // the column shift still happens
    EXPECT_EQ(t->texels[0], 3u);
    // Column 511 + 3 lies past the edge, so this texel keeps its own value.
    EXPECT_EQ(t->texels[511 * kMapSize + 511], static_cast<std::uint32_t>(511 * kMapSize + 511));
}

}  // namespace
}  // namespace ostrevan
