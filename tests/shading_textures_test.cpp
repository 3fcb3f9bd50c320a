/*
 * Checks how a texture map gets its texels: from generated patterns, from raw bytes in memory and
 * from a raw file on disk. The memory and file tests share rawImage, whose first three bytes are
 * fixed so that texel 0 has a known value. The failure tests fill the map with a pattern, keep a
 * copy and compare the two byte for byte after the refused call. File tests run in a fixture that
 * makes a temporary folder before the test body and deletes it afterwards.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "shading/textures.h"

namespace ostrevan {
namespace {

constexpr int texel(int row, int column) { return row * kMapSize + column; }

TEST(TexturePatterns, XorStripesAndWhite) {
    auto texture = std::make_unique<TextureMap>();
    // The value is row xor column, cut to its low byte and repeated in the three colour bytes: 1 ^
    // 2 = 3 gives 0x030303, while 256 ^ 1 = 257 keeps only 1 and gives 0x010101.
    fillXorTexture(*texture);
    EXPECT_EQ(texture->texels[texel(0, 0)], 0u);
    EXPECT_EQ(texture->texels[texel(1, 2)], 0x030303u);
    EXPECT_EQ(texture->texels[texel(256, 1)], 0x010101u);
    EXPECT_EQ(texture->texels[texel(511, 0)], 0xffffffu);

    fillStripeTexture(*texture);
    for (int row = 0; row < kMapSize; ++row) {
        ASSERT_EQ(texture->texels[texel(row, 0)], 0xffffffffu) << row;
        ASSERT_EQ(texture->texels[texel(row, 15)], 0xffffffffu) << row;
        // Stripes are 16 columns wide and start with white, so the checks sit on both sides of a
        // border. Column 511 is in stripe 511 / 16 = 31, an odd one, and so has the second colour.
        ASSERT_EQ(texture->texels[texel(row, 16)], 0x00ff0000u) << row;
        ASSERT_EQ(texture->texels[texel(row, 31)], 0x00ff0000u) << row;
        ASSERT_EQ(texture->texels[texel(row, 32)], 0xffffffffu) << row;
        ASSERT_EQ(texture->texels[texel(row, 511)], 0x00ff0000u) << row;
    }

    fillWhiteTexture(*texture);
    for (int i = 0; i < kMapTexels; ++i) ASSERT_EQ(texture->texels[i], 0xffffffffu) << i;
}

std::vector<std::uint8_t> rawImage(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    // The size must be at least 3, because these writes would run past the end of a shorter
    // vector.
    bytes[0] = 0x10;
    bytes[1] = 0x20;
    bytes[2] = 0x30;
    return bytes;
}

TEST(RawTexture, ConvertsThreeBytesPerTexelBlueFirst) {
    auto texture = std::make_unique<TextureMap>();
    const std::vector<std::uint8_t> bytes = rawImage(kRawTextureBytes);
    ASSERT_TRUE(rawTextureFromBytes(bytes.data(), bytes.size(), *texture));
    EXPECT_EQ(texture->texels[0], 0x00302010u);
    const std::size_t last = kRawTextureBytes - 3;
    EXPECT_EQ(texture->texels[kMapTexels - 1],
              std::uint32_t{bytes[last]} | std::uint32_t{bytes[last + 1]} << 8 |
                  std::uint32_t{bytes[last + 2]} << 16);

    // Bytes beyond the image are ignored.
    std::vector<std::uint8_t> longer = bytes;
    longer.resize(kRawTextureBytes + 100, 0xee);
    auto second = std::make_unique<TextureMap>();
    ASSERT_TRUE(rawTextureFromBytes(longer.data(), longer.size(), *second));
    EXPECT_EQ(std::memcmp(texture.get(), second.get(), sizeof(TextureMap)), 0);
}

TEST(RawTexture, ShortInputLeavesTheTextureUntouched) {
    auto texture = std::make_unique<TextureMap>();
    fillXorTexture(*texture);
    auto before = std::make_unique<TextureMap>(*texture);
    // One byte short leaves the last texel without its third byte. The whole image must be
    // refused, with no texels converted up to that point.
    const std::vector<std::uint8_t> bytes = rawImage(kRawTextureBytes - 1);
    EXPECT_FALSE(rawTextureFromBytes(bytes.data(), bytes.size(), *texture));
    EXPECT_FALSE(rawTextureFromBytes(nullptr, 0, *texture));
    EXPECT_EQ(std::memcmp(texture.get(), before.get(), sizeof(TextureMap)), 0);
}

class RawTextureFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time from sharing, and deleting,
        // one another's folder.
        folder_ = std::filesystem::temp_directory_path() /
                  ("ostrevan-raw-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = (folder_ / name).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::filesystem::path folder_;
};

TEST_F(RawTextureFile, LoadsTheFirstBytesOfFilesOfAnySize) {
    auto texture = std::make_unique<TextureMap>();
    const std::vector<std::uint8_t> exact = rawImage(kRawTextureBytes);
    ASSERT_TRUE(loadRawTextureFile(write("exact.raw", exact), *texture));
    EXPECT_EQ(texture->texels[0], 0x00302010u);

    std::vector<std::uint8_t> longer = rawImage(kRawTextureBytes + 4096);
    // A new first byte changes the blue byte of texel 0, which proves that this load really
    // replaced the image left by the previous one.
    longer[0] = 0x01;
    ASSERT_TRUE(loadRawTextureFile(write("long.raw", longer), *texture));
    EXPECT_EQ(texture->texels[0], 0x00302001u);

    // Far larger than a whole-file read takes (a sparse file: the holes cost nothing): only the
    // image at its start is read.
    longer[0] = 0x02;
    const std::string huge = write("huge.raw", longer);
    // 5 << 30 is 5 GiB, more than 32 bits can count, so the shift needs the wide type.
    std::filesystem::resize_file(huge, std::uintmax_t{5} << 30);
    ASSERT_TRUE(loadRawTextureFile(huge, *texture));
    EXPECT_EQ(texture->texels[0], 0x00302002u);
}

TEST_F(RawTextureFile, BadFilesChangeNothing) {
    auto texture = std::make_unique<TextureMap>();
    fillStripeTexture(*texture);
    auto before = std::make_unique<TextureMap>(*texture);
    const std::string paths[] = {
        write("short.raw", rawImage(kRawTextureBytes - 1)),
        write("empty.raw", {}),
        (folder_ / "missing.raw").string(),
        folder_.string(),  // a directory
    };
    for (const std::string& path : paths) {
        EXPECT_FALSE(loadRawTextureFile(path, *texture)) << path;
        // Comparing after each path ties a partly overwritten map to the file that caused it.
        EXPECT_EQ(std::memcmp(texture.get(), before.get(), sizeof(TextureMap)), 0) << path;
    }
    EXPECT_STREQ(kRawTextureError, "Not an RAW 512X512 file or read error.");
}

}  // namespace
}  // namespace ostrevan
