#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/pc_font.h"
#include "platform/window.h"
#include "temp_folder.h"

namespace ostrevan {
namespace {

constexpr std::uint32_t kGrey = 0x00c8c8c8;

// The console font in its own layout (bit 7 leftmost, 1 = ink): the reference for the table.
std::vector<std::uint8_t> consoleFont() {
    std::ifstream file(OSTREVAN_SOURCE_DIR "/tests/data/pc-font-8x16.bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool consoleInk(const std::vector<std::uint8_t>& font, int code, int column, int row) {
    return (font[code * 16 + row] >> (7 - column)) & 1;
}

TEST(PlatformFont, TableMatchesConsoleFontInPanelLayout) {
    const std::vector<std::uint8_t> font = consoleFont();
    ASSERT_EQ(font.size(), 4096u);
    // Bytes worked out by hand: 'A' (0x41) is group 4, position 15 - 1 = 14. Its row 2 is
    // 00010000 in the console font: mirrored 00001000, inverted 0xf7. Row 7 is 11111110 -> 0x80.
    EXPECT_EQ(kPanelFont[256 * 4 + 16 * 2 + 14], 0xf7);
    EXPECT_EQ(kPanelFont[256 * 4 + 16 * 7 + 14], 0x80);
    // The full block 0xdb (group 13, position 4) is all ink; code 0 all background.
    for (int row = 0; row < 16; ++row) {
        EXPECT_EQ(kPanelFont[256 * 13 + 16 * row + 4], 0x00) << row;
        EXPECT_EQ(kPanelFont[16 * row + 15], 0xff) << row;
    }
    for (int code = 0; code < 256; ++code)
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 8; ++column)
                ASSERT_EQ(panelFontInk(static_cast<std::uint8_t>(code), column, row),
                          consoleInk(font, code, column, row))
                    << "code " << code << " row " << row << " column " << column;
}

TEST(PlatformHeadless, StartsGreyAndCopiesBitmapsClippedWithTopByteCleared) {
    auto window = createHeadlessWindow(6, 4);
    ASSERT_NE(window, nullptr);
    // 3 x 3 bitmap whose pixels carry an id in the top byte, as panel bitmaps do.
    std::vector<std::uint32_t> bitmap(9);
    for (std::uint32_t i = 0; i < 9; ++i) bitmap[i] = 0xab000000u | (0x010203u * (i + 1));
    window->copyBitmap(4, 2, 3, 3, bitmap.data());    // right and bottom cut
    window->copyBitmap(-2, -1, 3, 3, bitmap.data());  // left and top cut
    window->copyBitmap(6, 0, 3, 3, bitmap.data());    // wholly outside
    window->copyBitmap(-3, 0, 3, 3, bitmap.data());
    window->copyBitmap(0, 4, 3, 3, bitmap.data());

    std::vector<std::uint32_t> expected(24, kGrey);
    auto shown = [&](int sx, int sy) { return bitmap[sy * 3 + sx] & 0x00ffffff; };
    expected[2 * 6 + 4] = shown(0, 0);
    expected[2 * 6 + 5] = shown(1, 0);
    expected[3 * 6 + 4] = shown(0, 1);
    expected[3 * 6 + 5] = shown(1, 1);
    expected[0 * 6 + 0] = shown(2, 1);
    expected[1 * 6 + 0] = shown(2, 2);
    int width = 0, height = 0;
    EXPECT_EQ(window->clientPixels(width, height), expected);
    EXPECT_EQ(width, 6);
    EXPECT_EQ(height, 4);
}

TEST(PlatformHeadless, WideBitmapsCopyEveryPixelOfEveryRowWithTopByteCleared) {
    // Rows of 4 to 9 visible pixels: whole groups of four and the pixels after the last group.
    for (int visible = 4; visible <= 9; ++visible) {
        auto window = createHeadlessWindow(12, 3);
        ASSERT_NE(window, nullptr);
        const int width = visible + 2;  // two columns cut off on the left
        std::vector<std::uint32_t> bitmap(static_cast<std::size_t>(width) * 2);
        for (std::size_t i = 0; i < bitmap.size(); ++i) bitmap[i] = 0xff000000u | static_cast<std::uint32_t>(i * 0x030507u);
        window->copyBitmap(-2, 1, width, 2, bitmap.data());
        std::vector<std::uint32_t> expected(36, kGrey);
        for (int row = 0; row < 2; ++row)
            for (int x = 0; x < visible && x < 12; ++x)
                expected[(row + 1) * 12 + x] = bitmap[row * width + x + 2] & 0x00ffffff;
        int w = 0, h = 0;
        EXPECT_EQ(window->clientPixels(w, h), expected) << visible << " visible pixels";
    }
}

TEST(PlatformHeadless, TextLineIsBlackInkOnWhiteCellsClipped) {
    const std::vector<std::uint8_t> font = consoleFont();
    ASSERT_EQ(font.size(), 4096u);
    const int areaWidth = 20, areaHeight = 24;
    auto window = createHeadlessWindow(areaWidth, areaHeight);
    ASSERT_NE(window, nullptr);
    // Starts 3 pixels left of the area and runs past its bottom and right edges; the length
    // stops before the final 'Z'.
    const char text[] = "A\xdbgZ";
    window->drawTextLine(-3, 10, text, 3, 1);

    std::vector<std::uint32_t> expected(areaWidth * areaHeight, kGrey);
    for (int index = 0; index < 3; ++index)
        for (int row = 0; row < 16; ++row)
            for (int column = 0; column < 8; ++column) {
                const int x = -3 + 8 * index + column, y = 10 + row;
                if (x < 0 || x >= areaWidth || y >= areaHeight) continue;
                const int code = static_cast<std::uint8_t>(text[index]);
                expected[y * areaWidth + x] = consoleInk(font, code, column, row) ? 0 : 0x00ffffff;
            }
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = window->clientPixels(width, height);
    EXPECT_EQ(pixels, expected);
    // Spot checks against the glyph drawn by hand: 'A' row 2 has its only ink at column 3.
    EXPECT_EQ(pixels[12 * areaWidth + 0], 0x00000000u);
    EXPECT_EQ(pixels[12 * areaWidth + 1], 0x00ffffffu);
    EXPECT_EQ(pixels[10 * areaWidth + 5], 0x00000000u);  // the full block
}

TEST(PlatformHeadless, QueueHoldsPostedMessagesAndAnswersQuitWhenEmpty) {
    auto window = createHeadlessWindow(8, 8);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->peekMessage());
    Message key{MessageKind::KeyDown};
    key.key = vk::F5;
    Message press{MessageKind::LeftButtonDown};
    press.x = 7;
    press.y = -2;
    window->postMessage(key);
    window->postMessage(press);
    ASSERT_TRUE(window->peekMessage());
    Message first = window->getMessage();
    EXPECT_EQ(first.kind, MessageKind::KeyDown);
    EXPECT_EQ(first.key, vk::F5);
    Message second = window->getMessage();
    EXPECT_EQ(second.kind, MessageKind::LeftButtonDown);
    EXPECT_EQ(second.x, 7);
    EXPECT_EQ(second.y, -2);
    EXPECT_FALSE(window->peekMessage());
    Message none = window->getMessage();
    EXPECT_EQ(none.kind, MessageKind::Quit);
    EXPECT_EQ(none.exitCode, 0);

    window->destroy();
    window->destroy();
    ASSERT_TRUE(window->peekMessage());
    EXPECT_EQ(window->getMessage().kind, MessageKind::Destroy);
    EXPECT_FALSE(window->peekMessage());
}

TEST(PlatformHeadless, RefusesSizesOutsideSixteenBitRange) {
    EXPECT_EQ(createHeadlessWindow(0, 10), nullptr);
    EXPECT_EQ(createHeadlessWindow(10, -1), nullptr);
    EXPECT_EQ(createHeadlessWindow(kMaxClientSize + 1, 1), nullptr);
    EXPECT_NE(createHeadlessWindow(kMaxClientSize, 1), nullptr);
}

TEST(PlatformPng, WritesEightBitRgbThatReadsBack) {
    const TempFolder folder;
    const std::string path = (folder.path / "picture.png").string();
    const std::uint32_t pixels[6] = {0x00ff0000, 0x0000ff00, 0xff0000ff,
                                     0x00123456, 0x7f000000, 0x00ffffff};
    ASSERT_TRUE(writePng(path, 3, 2, pixels));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGB));  // no alpha, 8 bits
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    const std::vector<std::uint8_t> expected{0xff, 0, 0,    0, 0xff, 0,  0, 0, 0xff,
                                             0x12, 0x34, 0x56, 0, 0, 0,  0xff, 0xff, 0xff};
    EXPECT_EQ(rgb, expected);

    // A refused write leaves the earlier picture in place.
    std::vector<std::uint8_t> before;
    ASSERT_TRUE(readWholeFile(path, before));
    EXPECT_FALSE(writePng(path, 0, 2, pixels));
    EXPECT_FALSE(writePng((folder.path / "no-such-folder" / "x.png").string(), 3, 2, pixels));
    std::vector<std::uint8_t> after;
    ASSERT_TRUE(readWholeFile(path, after));
    EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace ostrevan
