/*
 * Checks which pixels the plain line and horizontal run routines write into a bare 32-bit buffer.
 * Each test fills the buffer with a background value, wraps it in a DrawTarget with a pitch and a
 * colour, draws, and then looks for that colour. The expected sets show the end rule: rows include
 * both ends, while the right-hand column is left out unless the line is a single column wide.
 */
#include "raster/plain_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace ostrevan {
namespace {

using Pixel = std::pair<int, int>;  // (x, y)

constexpr int kW = 16, kH = 16;
// Must differ from every colour drawn here, or untouched pixels would count as drawn.
constexpr std::uint32_t kBackground = 0x12345678;

// Indexes rows by kW, so it fits only buffers whose pitch is kW and that hold at least kH rows.
std::set<Pixel> drawnPixels(const std::vector<std::uint32_t>& buffer, std::uint32_t colour) {
    std::set<Pixel> out;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (buffer[y * kW + x] == colour) out.insert({x, y});
    return out;
}

struct LineCase {
    int x0, y0, x1, y1;
    std::set<Pixel> expected;
};

// In (0,0)-(10,2) the ten columns 0..9 are split over three rows as 3, 4 and 3. Swapping the ends
// must give the same set.
TEST(PlainLine, DrawsOneRunPerRowInBothDirections) {
    const std::vector<LineCase> cases = {
        {0, 0, 0, 5, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}}},
        {0, 0, 10, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}}},
        {0, 0, 10, 2, {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 2}, {8, 2}, {9, 2}}},
        {4, 4, 4, 4, {{4, 4}}},
    };
    for (const LineCase& c : cases) {
        for (bool reversed : {false, true}) {
            std::vector<std::uint32_t> buffer(kW * kH, kBackground);
            DrawTarget target{buffer.data(), kW, kGreen};
            if (reversed)
                drawPlainLine(target, c.x1, c.y1, c.x0, c.y0);
            else
                drawPlainLine(target, c.x0, c.y0, c.x1, c.y1);
            EXPECT_EQ(drawnPixels(buffer, kGreen), c.expected)
                << "(" << c.x0 << "," << c.y0 << ")-(" << c.x1 << "," << c.y1 << ") reversed=" << reversed;
            // Nothing but the colour itself is written.
            for (std::uint32_t p : buffer) ASSERT_TRUE(p == kBackground || p == kGreen);
        }
    }
}

TEST(PlainLine, DiagonalCoversEveryRowWithJoinedRunsEndingAtNineTen) {
    std::vector<std::uint32_t> buffer(kW * kH, kBackground);
    DrawTarget target{buffer.data(), kW, kYellow};
    drawPlainLine(target, 0, 0, 10, 10);
    const std::set<Pixel> drawn = drawnPixels(buffer, kYellow);
    int previousHi = -1;
    for (int y = 0; y <= 10; ++y) {
        // These start values make an untouched row fail the hi >= lo check.
        int lo = kW, hi = -1;
        for (const Pixel& p : drawn) {
            if (p.second != y) continue;
            lo = std::min(lo, p.first);
            hi = std::max(hi, p.first);
        }
        ASSERT_GE(hi, lo) << "row " << y << " is empty";
        EXPECT_LE(hi - lo + 1, 2) << "row " << y;
        // Row 0 has no row above it to join.
        if (y > 0) {
            EXPECT_LE(lo, previousHi + 1) << "row " << y << " does not join row " << y - 1;
        }
        previousHi = hi;
    }
    EXPECT_TRUE(drawn.count({9, 10}));
    EXPECT_FALSE(drawn.count({10, 10}));
    // The loop above looks only at rows 0..10, so rows further down need their own check.
    for (const Pixel& p : drawn) EXPECT_LE(p.second, 10);
}

TEST(PlainLine, HorizontalRunHonoursPitchAndOrder) {
    // A pitch wider than the drawn area: the run must land on row y of the pitch, not of kW.
    constexpr int pitch = 20;
    std::vector<std::uint32_t> buffer(pitch * 4, kBackground);
    DrawTarget target{buffer.data(), pitch, kWhite};
    drawHorizontalRun(target, 7, 3, 2);
    for (int i = 0; i < pitch * 4; ++i) {
        // The ends are given right to left and the larger is exclusive: columns 3..6 of row 2,
        // which are indices 43..46.
        const bool inRun = i >= 2 * pitch + 3 && i < 2 * pitch + 7;
        EXPECT_EQ(buffer[i], inRun ? kWhite : kBackground) << "index " << i;
    }
}

}  // namespace
}  // namespace ostrevan
