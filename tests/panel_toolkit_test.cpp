/*
 * Draws text and outlines into small pixel buffers and compares every relevant pixel with an
 * expected picture, then checks the hit test for rectangles. The buffers are larger than the
 * shapes drawn, so a stray write beside a glyph or border shows up as a wrong pixel.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/text.h"
#include "app/toolkit.h"
#include "raster/plain_line.h"

namespace ostrevan {
namespace {

// Differs from both the ink colour and zero, so a background pixel overwritten with black is
// noticed too.
constexpr std::uint32_t kUntouched = 0x12345678;

// Code page 437 glyphs in the common console form: one byte per row from the top, bit 7 the
// leftmost pixel, 1 = ink.
struct KnownGlyph {
    unsigned char code;
    std::uint8_t rows[16];
};
constexpr KnownGlyph kKnownGlyphs[] = {
    {'A', {0x00, 0x00, 0x10, 0x38, 0x6c, 0xc6, 0xc6, 0xfe, 0xc6, 0xc6, 0xc6, 0xc6, 0, 0, 0, 0}},
    {'y', {0, 0, 0, 0, 0, 0xc6, 0xc6, 0xc6, 0xc6, 0xc6, 0xc6, 0x7e, 0x06, 0x0c, 0xf8, 0x00}},
    {0x01, {0x00, 0x00, 0x7e, 0x81, 0xa5, 0x81, 0x81, 0xbd, 0x99, 0x81, 0x81, 0x7e, 0, 0, 0, 0}},
    {0xdb, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
            0xff, 0xff}},
    {' ', {}},
};

// Column 0 reads bit 7. Row 2 of 'A' is 0x10, so only column 3 gives 1 there: 0x10 >> 4.
bool knownInk(const KnownGlyph& g, int column, int row) { return (g.rows[row] >> (7 - column)) & 1; }

TEST(PanelText, GlyphsMatchThePcFontAndLeaveBackgroundAlone) {
    constexpr std::uint32_t pitch = 24;
    for (const KnownGlyph& g : kKnownGlyphs) {
        SCOPED_TRACE(static_cast<int>(g.code));
        std::vector<std::uint32_t> buffer(pitch * 20, kUntouched);
        // Where char is signed, 0xdb turns negative here, so the full block is found only if the
        // code is read back as unsigned.
        const char text[] = {static_cast<char>(g.code), '\0'};
        drawText(5, 2, text, buffer.data(), pitch);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < static_cast<int>(pitch); ++x) {
                const bool inCell = x >= 5 && x < 13 && y >= 2 && y < 18;
                const bool ink = inCell && knownInk(g, x - 5, y - 2);
                ASSERT_EQ(buffer[y * pitch + x], ink ? 0x00ffffffu : kUntouched) << x << "," << y;
            }
        }
    }
}

TEST(PanelText, EachCharacterMovesEightPixelsRight) {
    constexpr std::uint32_t pitch = 40;
    std::vector<std::uint32_t> buffer(pitch * 16, 0);
    // The literal is split because a hex escape takes every hex digit that follows: "\xdbA" would
    // be read as one escape.
    drawText(1, 0, "A\xdb" "A", buffer.data(), pitch);
    // Row 7 of 'A' is 0xfe: columns 0..6 ink. The full block fills its whole cell.
    for (int cell = 0; cell < 3; ++cell) {
        for (int col = 0; col < 8; ++col) {
            const bool ink = cell == 1 || col < 7;
            EXPECT_EQ(buffer[7 * pitch + 1 + 8 * cell + col], ink ? 0x00ffffffu : 0u) << cell << "," << col;
        }
    }
    // Three cells starting at x = 1 cover 1 to 24, so 25 is the first pixel past the text.
    EXPECT_EQ(buffer[7 * pitch + 25], 0u);
    EXPECT_EQ(buffer[7 * pitch + 0], 0u);
}

TEST(PanelToolkit, RectangleOutlineCoversExactlyItsBorder) {
    constexpr int w = 10, h = 8;
    std::vector<std::uint32_t> buffer(w * h, 0);
    DrawTarget target{buffer.data(), w, kGreen};
    // Both corners belong to the outline: 5 by 5 pixels less the 3 by 3 interior leaves 16 green
    // ones.
    drawRectangle(target, 2, 1, 6, 5);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool inside = x >= 2 && x <= 6 && y >= 1 && y <= 5;
            const bool border = inside && (x == 2 || x == 6 || y == 1 || y == 5);
            EXPECT_EQ(buffer[y * w + x], border ? kGreen : 0u) << x << "," << y;
        }
    }
}

TEST(PanelToolkit, PointInRectIsInclusiveAndSigned) {
    struct Case {
        int px, py;
        bool inside;
    };
    const Case cases[] = {
        {0, 0, true},    {10, 5, true},  {5, 5, true},   {11, 5, false},
        {5, 6, false},   {-1, 0, false}, {0, -1, false}, {65535, 0, false},  // wraps to -1
    };
    for (const Case& c : cases) {
        // The casts to 16 bits are part of the case: 65535 arrives as -1 and falls left of the
        // rectangle.
        EXPECT_EQ(pointInRect(static_cast<std::int16_t>(c.px), static_cast<std::int16_t>(c.py), 0, 0,
                              10, 5),
                  c.inside)
            << c.px << "," << c.py;
    }
    // A rectangle reaching into negative coordinates still holds its negative points.
    EXPECT_TRUE(pointInRect(-3, -3, -5, -5, 2, 2));
}

}  // namespace
}  // namespace ostrevan
