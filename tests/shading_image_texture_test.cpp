// Image files as the texture: the formats, resampling to 512 x 512, and refused files.
#include "shading/image_texture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "shading/textures.h"
#include "image_files.h"
#include "temp_folder.h"

namespace ostrevan {
namespace {

using namespace image_files;

std::string saved(const TempFolder& folder, const std::string& name, Written format, int w, int h,
                  const Pattern& pattern) {
    const std::string path = (folder.path / name).string();
    EXPECT_TRUE(saveImage(path, format, w, h, pattern)) << SDL_GetError();
    return path;
}

std::uint32_t texel(const TextureMap& texture, int row, int column) {
    return texture.texels[row * kMapSize + column];
}

int red(std::uint32_t t) { return t >> 16 & 0xff; }
int green(std::uint32_t t) { return t >> 8 & 0xff; }
int blue(std::uint32_t t) { return t & 0xff; }

// The value a linear ramp a + b * position takes at texel i when n pixels grow to 512
// bilinearly: pixel centres aligned, the sample position held inside the image.
long rampAt(int i, int n, double a, double b) {
    const double position = std::clamp((i + 0.5) * n / 512.0 - 0.5, 0.0, n - 1.0);
    return std::lrint(a + b * position);
}

class ImageTexture : public ::testing::Test {
protected:
    TempFolder folder;
    std::unique_ptr<TextureMap> texture = std::make_unique<TextureMap>();

    void SetUp() override { fillXorTexture(*texture); }

    bool load(const std::string& path, std::string& reason) {
        return loadTextureFile(path, *texture, reason);
    }
};

TEST_F(ImageTexture, OddSizesGrowBilinearly) {
    // Red rises along x, green along y: bilinear sampling keeps a ramp a ramp.
    const std::string path =
        saved(folder, "odd.bmp", Written::Bmp, 3, 5, [](int x, int y) { return Rgb{std::uint8_t(10 + 40 * x), std::uint8_t(5 + 20 * y), 77}; });
    std::string reason;
    ASSERT_TRUE(load(path, reason)) << reason;
    for (int row = 0; row < kMapSize; row += 7)
        for (int column = 0; column < kMapSize; column += 5) {
            const std::uint32_t t = texel(*texture, row, column);
            ASSERT_EQ(red(t), rampAt(column, 3, 10, 40)) << row << " " << column;
            ASSERT_EQ(green(t), rampAt(row, 5, 5, 20)) << row << " " << column;
            ASSERT_EQ(blue(t), 77);
            ASSERT_EQ(t >> 24, 0u);
        }
    EXPECT_EQ(texel(*texture, 0, 0), 0x000a054du);      // the first pixel, held at the edge
    EXPECT_EQ(texel(*texture, 511, 511), 0x005a554du);  // the last pixel
}

TEST_F(ImageTexture, ShrinkingAveragesTheCoveredArea) {
    // 768 columns shrink by 1.5: texel 0 covers pixel 0 and half of pixel 1, texel 1 the other
    // half of pixel 1 and pixel 2. With the repeating reds 90, 0, 180 they average to 60 and 120.
    // The 3 rows grow to 512 as a green ramp.
    const std::uint8_t reds[3] = {90, 0, 180};
    const std::string path = saved(folder, "wide.png", Written::Png, 768, 3, [&](int x, int y) {
        return Rgb{reds[x % 3], std::uint8_t(10 + 50 * y), 200};
    });
    std::string reason;
    ASSERT_TRUE(load(path, reason)) << reason;
    for (int row = 0; row < kMapSize; row += 3)
        for (int column = 0; column < kMapSize; ++column) {
            const std::uint32_t t = texel(*texture, row, column);
            ASSERT_EQ(red(t), column % 2 ? 120 : 60) << row << " " << column;
            ASSERT_EQ(green(t), rampAt(row, 3, 10, 50)) << row;
            ASSERT_EQ(blue(t), 200);
        }
}

TEST_F(ImageTexture, EveryFormatLoadsAndARawFileStaysRaw) {
    const Pattern orange = [](int, int) { return Rgb{250, 128, 16}; };
    const struct {
        std::string path;
        std::uint32_t first;
        int tolerance;
    } cases[] = {
        {saved(folder, "a.png", Written::Png, 600, 400, orange), 0x00fa8010u, 0},
        {saved(folder, "a.bmp", Written::Bmp, 100, 700, orange), 0x00fa8010u, 0},
        {saved(folder, "a.jpg", Written::Jpeg, 512, 512, orange), 0x00fa8010u, 4},
        {folder.write("a.TGA", tgaBytes(2, 2, [](int x, int y) { return Rgb{std::uint8_t(x ? 0 : 255), 0, std::uint8_t(y ? 0 : 255)}; })),
         0x00ff00ffu, 0},
        {folder.write("a.gif", gifBytes()), 0x00102030u, 0},
        // Raw, though its first bytes look like a BMP: the extension decides.
        {folder.write("a.raw", "BM\x28\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x28" +
                                   std::string(kRawTextureBytes, '\x01')),
         0x00284d42u, 0},
    };
    for (const auto& c : cases) {
        fillXorTexture(*texture);
        std::string reason;
        ASSERT_TRUE(load(c.path, reason)) << c.path << ": " << reason;
        const std::uint32_t t = texel(*texture, 0, 0);
        EXPECT_NEAR(red(t), red(c.first), c.tolerance) << c.path;
        EXPECT_NEAR(green(t), green(c.first), c.tolerance) << c.path;
        EXPECT_NEAR(blue(t), blue(c.first), c.tolerance) << c.path;
        EXPECT_EQ(t >> 24, 0u);
    }
    // The TGA's top-left pixel (x 0, y 0) is magenta, its bottom-right one black.
    fillXorTexture(*texture);
    std::string reason;
    ASSERT_TRUE(load(cases[3].path, reason));
    EXPECT_EQ(texel(*texture, 511, 511), 0u);
}

TEST_F(ImageTexture, BadImagesKeepTheTextureAndSayWhy) {
    std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    const std::string huge = png + std::string("\x00\x01\x86\xa0\x00\x01\x86\xa0\x08\x02\0\0\0", 13);
    const std::string cut = png + std::string("\x00\x00\x00\x10\x00\x00\x00\x10\x08\x02\0\0\0", 13);
    // A GIF on which the image library itself crashes (found by fuzzing): the decoder runs in a
    // copy of the process, so the crash is a refusal.
    const std::string crashing(
        "\x47\x49\x46\x38\x39\x61\x01\x00\x01\x00\x80\x00\x00\x10\x20\x30\xff\xff\xff\x2c\x05\x43\x00\x02"
        "\x01\x01\x21\x01\x01\x02\x01\x01\x01\x02\x02\x02\x2f\x02\x02\x04\x03\x02\x02\x02\x02\x05\x04\x04"
        "\x03\x04\x06\x05\x06\x06\x06\x05\x06\x06\x06\x07\x09\x08\x06\x07\x09\x07\x06\x06\x08\x0b\x08\x09"
        "\x0a\x0a\x0a\x0a\x0a\x06\x08\x0b\x0c\x0b\x0a\x0c\x09\x0a\x0a\x0a\xff\xdb\x00\x43\x01\x02\x02\x02"
        "\x02\x02\x02\x05\x03\x03\x05\x0a\x07\x06\x07\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a"
        "\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a"
        "\x0a\x0a\x0a\x0a\x0a\x02\x44\x01\x00\x2c\x00\x00\x01\x00\x01\x00\x0a\x0a\x0a\x0a\x0a\x0a\x0a\x0a"
        "\xff\xc0\x00\x11\x08\x00\x03\x00\x04\x03\x01\x22\x00\x02\x11\x32\x03\x11\x01\xff\xc4\x00\x1f\x0a"
        "\x00\x02\x02\x24\x03\x00\x04\x11\x05\x12\x21\x31\x41\x06\x13\x51\x61\x07\x22\x71\x14\x31\x81\x91"
        "\xa1\x08\x23\x42\x4c\x01\x00\xb1\x3b\xc1\xe6\x7f\xff\xd9",
        230);
    const std::string fifo = (folder.path / "fifo.png").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {folder.write("huge.png", huge), "100000 x 100000 pixels: larger than 8192 x 8192"},
        {folder.write("cut.png", cut), "not a readable PNG image"},
        {folder.write("bad.tga", std::string(18, '\x7f')), "not a readable TGA image (bad header)"},
        {folder.write("crashing.gif", crashing), "not a readable GIF image"},
        {folder.write("short.dat", "hello"), "neither an image nor a raw 512 x 512 RGB file"},
        {(folder.path / "missing.png").string(), "not found"},
        {fifo, "not a file"},
    };
    fillStripeTexture(*texture);
    const auto before = std::make_unique<TextureMap>(*texture);
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_FALSE(load(c.path, reason)) << c.path;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.path << ": " << reason;
        EXPECT_EQ(std::memcmp(before.get(), texture.get(), sizeof(TextureMap)), 0) << c.path;
    }
}

TEST(ImageHeader, SizesComeFromTheHeadersAlone) {
    const std::string tga = tgaBytes(3, 2, [](int, int) { return Rgb{}; });
    const std::string gif = gifBytes();
    int w = 0, h = 0;
    const auto* t = reinterpret_cast<const std::uint8_t*>(tga.data());
    ASSERT_EQ(imageFormatOf(t, tga.size(), "tga"), ImageFormat::Tga);
    EXPECT_EQ(imageFormatOf(t, tga.size(), "png"), ImageFormat::None);
    ASSERT_TRUE(imageHeaderSize(t, tga.size(), ImageFormat::Tga, w, h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    const auto* g = reinterpret_cast<const std::uint8_t*>(gif.data());
    ASSERT_EQ(imageFormatOf(g, gif.size(), ""), ImageFormat::Gif);
    ASSERT_TRUE(imageHeaderSize(g, gif.size(), ImageFormat::Gif, w, h));
    EXPECT_EQ(w, 1);
    // Cut anywhere before its frame, a header gives no size.
    for (std::size_t size = 0; size < 29; ++size)
        EXPECT_FALSE(imageHeaderSize(g, size, ImageFormat::Gif, w, h)) << size;
    for (std::size_t size = 0; size < 18; ++size)
        EXPECT_FALSE(imageHeaderSize(t, size, ImageFormat::Tga, w, h)) << size;
}

}  // namespace
}  // namespace ostrevan
