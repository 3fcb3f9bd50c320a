/*
 * Checks the arithmetic beneath a frame without drawing a mesh: which screen sizes yield a
 * viewport, and how words are filled, faded and chosen for clearing depth. Viewports and clear
 * values are held against fixed numbers, the fade against a plain byte-wise version kept here. The
 * tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/pages.h"
#include "render/frame.h"
#include "render/numeric.h"
#include "render/viewport.h"

namespace ostrevan {
namespace {

TEST(ViewportArithmetic, ScreensGiveTheirViewports) {
    const auto v = makeViewport(1280, 1024);
    ASSERT_TRUE(v);
    // The viewport loses 400 columns and 100 rows of the screen: 1280 - 400 = 880 and 1024 - 100 =
    // 924.
    EXPECT_EQ(v->VW, 880);
    EXPECT_EQ(v->VH, 924);
    EXPECT_EQ(v->centre[0], 440);
    EXPECT_EQ(v->centre[1], 462);
    EXPECT_EQ(v->centre[2], 0);
    EXPECT_EQ(v->SH + kNameStripHeight, 1054);  // client area taller than the screen

    const auto odd = makeViewport(1365, 1025);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->SW, 1364);
    EXPECT_EQ(odd->VW, 964);
    EXPECT_EQ(odd->VH, 924);

    // Sizes are first rounded down to even, so 407 leaves 6 columns and fails while 408 leaves 8
    // and passes. At the top end, 32738 plus the 30-row strip is 32768, one past the signed 16-bit
    // range.
    for (auto [w, h] : {std::pair{400, 800}, {401, 800}, {800, 100}, {800, 101}, {0, 0}, {407, 800},
                        {800, 107}, {32768, 800}, {800, 32738}, {40000, 800}, {65536, 800}, {800, 65506}})
        EXPECT_FALSE(makeViewport(w, h)) << w << "x" << h;
    for (auto [w, h] : {std::pair{408, 108}, {409, 109}, {32767, 800}, {800, 32737}})
        EXPECT_TRUE(makeViewport(w, h)) << w << "x" << h;
}

TEST(FrameNumerics, FillWordsWritesExactlyCountWords) {
    const PageArray<std::uint32_t> words(4096);
    ASSERT_TRUE(words);
    // Band rows start at any word and hold any number of words.
    for (std::uint32_t start : {0u, 1u, 3u})
        for (std::uint32_t count : {0u, 1u, 4u, 15u, 16u, 17u, 36u, 100u, 441u}) {
            for (int i = 0; i < 1024; ++i) words[i] = 0xdeadbeef;
            fillWords(words + start, count, 0x13880000u);
            for (std::uint32_t i = 0; i < 1024; ++i)
                ASSERT_EQ(words[i], i >= start && i < start + count ? 0x13880000u : 0xdeadbeefu)
                    << start << "+" << count << " at " << i;
        }
}

// The fade read straight from its description, byte by byte on one long row of bytes.
std::vector<std::uint32_t> fadeByDefinition(std::vector<std::uint32_t> frame, int w, int h) {
    auto* b = reinterpret_cast<std::uint8_t*>(frame.data());
    const int row = w * 4;
    auto avg = [](int p, int q) { return (p + q + 1) / 2; };
    for (int i = 0; i < row; ++i) b[i] = 0;
    for (int at = row; at < row * (h - 3); ++at) {
        // The pass works in place: the bytes above and 16 to the left are already faded, those
        // below and to the right still old. Averages round up, so vertical neighbours 10 and 11
        // with horizontal 4 and 4 give 11 and 4, then 8, and 7 is stored.
        const int v = avg(avg(b[at + row], b[at - row]), avg(b[at - 16], b[at + 16])) - 1;
        b[at] = static_cast<std::uint8_t>(v < 0 ? 0 : v);
    }
    // Cleared last, because the row above it still reads the old contents. The two rows below stay
    // untouched.
    for (int i = 0; i < row; ++i) b[row * (h - 3) + i] = 0;
    return frame;
}

TEST(FrameNumerics, FadeMatchesItsByteFormulaOnTinyFrames) {
    for (auto [w, h] : {std::pair{8, 8}, {6, 8}, {10, 6}, {4, 4}}) {
        std::vector<std::uint32_t> frame(w * h);
        std::uint32_t seed = 12345;
        for (auto& p : frame) p = seed = seed * 1103515245u + 12345u;
        const auto expected = fadeByDefinition(frame, w, h);
        fadeFrame(frame.data(), w, h, 1);
        EXPECT_EQ(frame, expected) << w << "x" << h;
    }
}

TEST(FrameNumerics, DepthClearDependsOnTheModel) {
    EXPECT_EQ(std::bit_cast<float>(depthClearValue(10)), 6000.10009765625f);
    EXPECT_EQ(depthClearValue(15), depthClearValue(10));
    for (int model : {0, 1, 2, 8, 9, 13, 14}) EXPECT_EQ(depthClearValue(model), 327680000u);
}

}  // namespace
}  // namespace ostrevan
