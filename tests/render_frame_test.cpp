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

    for (auto [w, h] : {std::pair{400, 800}, {401, 800}, {800, 100}, {800, 101}, {0, 0}, {407, 800},
                        {800, 107}, {32768, 800}, {800, 32738}, {40000, 800}, {65536, 800}, {800, 65506}})
        EXPECT_FALSE(makeViewport(w, h)) << w << "x" << h;
    for (auto [w, h] : {std::pair{408, 108}, {409, 109}, {32767, 800}, {800, 32737}})
        EXPECT_TRUE(makeViewport(w, h)) << w << "x" << h;
}

TEST(FrameNumerics, AngleStepAndQuarterTurnAboutY) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(angleStep()), 0x3cc90fdau);
    const SinCos zero = angleSinCos(0);
    const SinCos y = angleSinCos(64);
    Matrix3 m = buildRotation(zero.sin, zero.cos, y.sin, y.cos, zero.sin, zero.cos);
    scaleMatrix(m, 462.0f);
    std::vector<Vec3> source(2, Vec3{0, 0, 0}), destination(2);
    source[0] = {1, 0, 0};
    transformPoints(source.data(), destination.data(), 1, m);
    EXPECT_NEAR(destination[0].x, 0.0f, 1e-3f);
    EXPECT_EQ(destination[0].y, 0.0f);
    EXPECT_NEAR(destination[0].z, -462.0f, 1e-3f);
}

TEST(FrameNumerics, TransformKeepsTheAdditionOrderAndWritesTwelveBytes) {
    const SinCos a = angleSinCos(17), b = angleSinCos(200), c = angleSinCos(93);
    const Matrix3 m = buildRotation(a.sin, a.cos, b.sin, b.cos, c.sin, c.cos);
    // Each element is the double-precision product rounded once.
    EXPECT_EQ(m.r[1][0], static_cast<float>(double(a.sin) * double(b.sin) * double(c.cos) -
                                            double(a.cos) * double(c.sin)));
    std::vector<Vec3> source = {{1.5f, -2.25f, 3.125f}, {0.1f, 0.2f, 0.3f}, {0, 0, 0}};
    std::vector<Vec3> destination(3, Vec3{7, 7, 7});
    transformPoints(source.data(), destination.data(), 2, m);
    for (int i = 0; i < 2; ++i) {
        const Vec3 p = source[i];
        EXPECT_EQ(destination[i].x, (p.x * m.r[0][0] + p.y * m.r[1][0]) + p.z * m.r[2][0]);
        EXPECT_EQ(destination[i].y, (p.x * m.r[0][1] + p.y * m.r[1][1]) + p.z * m.r[2][1]);
        EXPECT_EQ(destination[i].z, (p.x * m.r[0][2] + p.y * m.r[1][2]) + p.z * m.r[2][2]);
    }
    EXPECT_EQ(destination[2].x, 7.0f);  // nothing written past the count

    Matrix4 affine{};
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col) affine.r[r][col] = m.r[r][col];
    affine.r[3][0] = 10;
    affine.r[3][1] = -20;
    affine.r[3][2] = 0.5f;
    transformPointsAffine(source.data(), destination.data(), 1, affine);
    const Vec3 p = source[0];
    EXPECT_EQ(destination[0].y, ((p.x * m.r[0][1] + p.y * m.r[1][1]) + p.z * m.r[2][1]) + -20.0f);
}

TEST(FrameNumerics, FillWordsWritesExactlyCountWords) {
    auto* words = static_cast<std::uint32_t*>(allocatePages(4096));
    // Band rows start at any word and hold any number of words.
    for (std::uint32_t start : {0u, 1u, 3u})
        for (std::uint32_t count : {0u, 1u, 4u, 15u, 16u, 17u, 36u, 100u, 441u}) {
            for (int i = 0; i < 1024; ++i) words[i] = 0xdeadbeef;
            fillWords(words + start, count, 0x13880000u);
            for (std::uint32_t i = 0; i < 1024; ++i)
                ASSERT_EQ(words[i], i >= start && i < start + count ? 0x13880000u : 0xdeadbeefu)
                    << start << "+" << count << " at " << i;
        }
    releasePages(words, 4096);
}

// The fade read straight from its description, byte by byte on one long row of bytes.
std::vector<std::uint32_t> fadeByDefinition(std::vector<std::uint32_t> frame, int w, int h) {
    auto* b = reinterpret_cast<std::uint8_t*>(frame.data());
    const int row = w * 4;
    auto avg = [](int p, int q) { return (p + q + 1) / 2; };
    for (int i = 0; i < row; ++i) b[i] = 0;
    for (int at = row; at < row * (h - 3); ++at) {
        const int v = avg(avg(b[at + row], b[at - row]), avg(b[at - 16], b[at + 16])) - 1;
        b[at] = static_cast<std::uint8_t>(v < 0 ? 0 : v);
    }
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
