// The triangle walk shared by the rasterizers, exercised through the Gouraud and flat fillers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "raster/flat.h"
#include "raster/gouraud.h"
#include "raster/skeleton.h"
#include "raster_fixture.h"

namespace ostrevan {
namespace {

using testing::TestViewport;

// The default depth lets cases that don't test depth give just x and y.
struct Corner {
    int x, y;
    std::int16_t depth16 = 10;
};

using Filler = std::function<void(const std::array<Corner, 3>&, int top, int bottom, FrameTarget&)>;

// Colours are derived from the corner position, so a shifted or wrongly stepped row changes pixel
// values and not just the outline. The remainder keeps them in 0..255: corner (40, 30) gets 200,
// 180 and 50.
void fillGouraud(const std::array<Corner, 3>& c, int top, int bottom, FrameTarget& target) {
    GouraudVertex v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = {{static_cast<std::int16_t>(c[i].x), static_cast<std::int16_t>(c[i].y)},
                {static_cast<std::int16_t>(c[i].x * 5 % 256), static_cast<std::int16_t>(c[i].y * 6 % 256), 50,
                 c[i].depth16}};
    fillGouraudTriangle(v, top, bottom, target);
}

void fillFlat(const std::array<Corner, 3>& c, int top, int bottom, FrameTarget& target) {
    FlatVertex v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = {{static_cast<std::int16_t>(c[i].x), static_cast<std::int16_t>(c[i].y)}, c[i].depth16};
    fillFlatTriangle(v, 0x00405060, top, bottom, target);
}

// Both wrappers share one signature, so each test can loop over the fillers and name the failing
// one.
const std::vector<std::pair<std::string, Filler>> kFillers = {{"gouraud", fillGouraud}, {"flat", fillFlat}};

// The columns drawn in each row, as [first, last] or empty.
std::vector<std::pair<int, int>> rowExtents(const TestViewport& vp) {
    // {-1, -1} marks a row with no drawn pixel. The first hit fixes the left column and each later
    // hit moves the right one, so a hole inside a row does not show in the result.
    std::vector<std::pair<int, int>> rows(vp.height, {-1, -1});
    for (int y = 0; y < vp.height; ++y)
        for (int x = 0; x < vp.width; ++x)
            if (vp.drawn(x, y)) {
                if (rows[y].first < 0) rows[y].first = x;
                rows[y].second = x;
            }
    return rows;
}

TEST(TriangleSkeleton, RightTriangleCoversRowsTenToNineteenInEveryCornerOrder) {
    std::array<Corner, 3> corners = {{{10, 10}, {20, 10}, {10, 20}}};
    // next_permutation returns false once it wraps round to sorted order, so starting from sorted
    // corners is what makes the loop reach all six orders. Both calls must use the same ordering.
    std::sort(corners.begin(), corners.end(), [](const Corner& a, const Corner& b) {
        return a.x != b.x ? a.x < b.x : a.y < b.y;
    });
    for (const auto& [name, fill] : kFillers) {
        std::array<Corner, 3> order = corners;
        do {
            TestViewport vp(false);
            fill(order, 0, vp.height, vp.target);
            const auto rows = rowExtents(vp);
            for (int y = 0; y < vp.height; ++y) {
                // Row 10 covers columns 10..19, each row below one fewer, row 19 only column 10.
                const std::pair<int, int> expected =
                    y >= 10 && y <= 19 ? std::pair<int, int>{10, 19 - (y - 10)} : std::pair<int, int>{-1, -1};
                ASSERT_EQ(rows[y], expected) << name << " row " << y;
                // Looks for holes that the extents can't reveal. For an empty row x starts at -1
                // and the loop ends at once.
                for (int x = expected.first; x >= 0 && x <= expected.second; ++x)
                    ASSERT_TRUE(vp.drawn(x, y)) << name << " gap at " << x << "," << y;
            }
        } while (std::next_permutation(order.begin(), order.end(), [](const Corner& a, const Corner& b) {
            return a.x != b.x ? a.x < b.x : a.y < b.y;
        }));
    }
}

TEST(TriangleSkeleton, SortKeepsCornersOnTheSameRowInTheirOrder) {
    // The tag records the input position, so the result shows how corners with equal y were
    // ordered.
    struct Tagged {
        int y, tag;
    };
    struct Case {
        std::array<Tagged, 3> in;
        std::array<int, 3> tags;
    };
    const std::vector<Case> cases = {
        {{{{5, 0}, {5, 1}, {9, 2}}}, {0, 1, 2}},
        {{{{9, 0}, {5, 1}, {5, 2}}}, {1, 2, 0}},
        {{{{5, 0}, {9, 1}, {5, 2}}}, {0, 2, 1}},
        {{{{7, 0}, {7, 1}, {7, 2}}}, {0, 1, 2}},
        {{{{9, 0}, {7, 1}, {3, 2}}}, {2, 1, 0}},
        {{{{3, 0}, {9, 1}, {3, 2}}}, {0, 2, 1}},
    };
    // Rows 9, 5, 5 must give tags 1, 2, 0. Merely swapping the first and last corners would also
    // sort the rows, but would give 2, 1, 0 and reverse the equal pair.
    for (const Case& c : cases) {
        Tagged v[3] = {c.in[0], c.in[1], c.in[2]};
        sortByRow(v);
        EXPECT_EQ((std::array<int, 3>{v[0].tag, v[1].tag, v[2].tag}), c.tags)
            << "rows " << c.in[0].y << "," << c.in[1].y << "," << c.in[2].y;
    }
}

TEST(TriangleSkeleton, BandDrawsEveryTriangleWhoseRowsMeetIt) {
    // The flag drawn says whether at least one pixel is expected inside the band. A triangle's
    // lowest corner row is itself not drawn, so one spanning rows 2 to 10 ends at row 9 and misses
    // the band.
    struct Case {
        const char* what;
        std::array<Corner, 3> corners;
        bool drawn;
    };
    // The band is rows 10..19.
    const std::vector<Case> cases = {
        {"corners above and below the band", {{{5, 2}, {40, 30}, {10, 40}}}, true},
        {"a corner on the top row", {{{5, 10}, {40, 25}, {10, 30}}}, true},
        {"a corner on the bottom row", {{{5, 5}, {40, 20}, {10, 30}}}, true},
        {"a corner inside the band", {{{5, 2}, {40, 15}, {10, 40}}}, true},
        {"the middle corner above the band", {{{5, 2}, {40, 5}, {10, 40}}}, true},
        {"rows ending just above the band", {{{5, 2}, {40, 6}, {10, 10}}}, false},
        {"rows starting on the row below the band", {{{5, 20}, {40, 25}, {10, 30}}}, false},
    };
    for (const auto& [name, fill] : kFillers) {
        for (const Case& c : cases) {
            // The second viewport holds the same triangle without a band limit. Comparing against
            // it shows that a walk entering at row 10 has the same edges and colours as one that
            // came down from the top.
            TestViewport vp(false), whole(false);
            fill(c.corners, 10, 20, vp.target);
            fill(c.corners, 0, vp.height, whole.target);
            // The band holds exactly the rows 10..19 of the undivided triangle.
            bool any = false;
            for (int y = 0; y < vp.height; ++y)
                for (int x = 0; x < vp.width; ++x) {
                    const bool inBand = y >= 10 && y < 20;
                    ASSERT_EQ(vp.pixel(x, y), inBand ? whole.pixel(x, y) : testing::kBackground)
                        << name << ": " << c.what << " at " << x << "," << y;
                    any = any || vp.drawn(x, y);
                }
            EXPECT_EQ(any, c.drawn) << name << ": " << c.what;
        }
    }
}

TEST(TriangleSkeleton, EqualDepthIsNotDrawnAndARepeatedDrawChangesNothing) {
    const std::array<Corner, 3> corners = {{{3, 4, 50}, {40, 9, 50}, {12, 30, 50}}};
    for (const auto& [name, fill] : kFillers) {
        TestViewport vp(false);
        // The corners' depth 50 is held in the buffer with 8 fractional bits, as 12800. With the
        // same depth at all three corners, each pixel ties exactly with this fill.
        std::fill(vp.depthMemory.begin(), vp.depthMemory.end(), 50 * 256);
        fill(corners, 0, vp.height, vp.target);
        EXPECT_EQ(std::count(vp.frame.begin(), vp.frame.end(), testing::kBackground),
                  static_cast<long>(vp.frame.size()))
            << name << " drew a pixel at equal depth";

        // The frame is still all background here, so resetting the depths is enough for the next
        // fill to draw.
        vp.clearDepth(false);
        fill(corners, 0, vp.height, vp.target);
        // Copies are taken because the repeated fill works on the same viewport.
        const std::vector<std::uint32_t> frame = vp.frame;
        const std::vector<std::int32_t> depth = vp.depthMemory;
        // Some pixels, but not all, must have been drawn. Otherwise the comparison after the
        // repeat would pass without testing anything.
        EXPECT_GT(std::count(frame.begin(), frame.end(), testing::kBackground) , 0);
        EXPECT_LT(std::count(frame.begin(), frame.end(), testing::kBackground), static_cast<long>(frame.size()));
        // Every pixel now meets the depth it stored itself, so this fill must leave both buffers
        // as they are.
        fill(corners, 0, vp.height, vp.target);
        EXPECT_EQ(vp.frame, frame) << name;
        EXPECT_EQ(vp.depthMemory, depth) << name;
    }
}

TEST(GouraudSpan, LeftClipAdvancesDepthAndWholeColourUnits) {
    TestViewport vp(false);
    // n = 14, five pixels cut off on the left.
    const GouraudSpanEnd left{-5, 1000, 0, 255, 10};
    // The extra 7 makes the depth difference 4207, which 14 does not divide. The step must be cut
    // down to 300, not rounded up from 300.5.
    const GouraudSpanEnd right{9, 1000 + 14 * 300 + 7, 100, 0, 10};
    // The right end is passed first, so the span has to order its ends before it clips.
    gouraudSpan(3, right, left, 0, vp.height, vp.target);
    const std::int32_t depthStep = (14 * 300 + 7) / 14;     // 300
    const std::int32_t blueStep = (100 * 256) / 14;         // 1828
    // Integer division truncates towards zero: -65280 / 14 is -4662.86 and becomes -4662.
    const std::int32_t greenStep = (-255 * 256) / 14;       // -4662
    const int blueStart = (blueStep * 5) >> 8;              // 35
    // The shift rounds down, not towards zero: -23310 >> 8 is -92, where a division by 256 would
    // give -91. Green therefore starts at 163.
    const int greenStart = 255 + ((greenStep * 5) >> 8);    // 255 - 92
    for (int x = 0; x < vp.width; ++x) {
        if (x >= 9) {
            EXPECT_FALSE(vp.drawn(x, 3)) << x;
            continue;
        }
        const int i = x;
        // Unlike the colours, depth loses nothing at the clip. Column 0 is five whole steps in, at
        // 2500, and column 8 is at 4900.
        EXPECT_EQ(vp.depth(x, 3), 1000 + depthStep * (5 + i)) << x;
        const std::uint32_t p = vp.pixel(x, 3);
        EXPECT_EQ(static_cast<int>(p & 0xff), (blueStart * 256 + i * blueStep) >> 8) << x;
        EXPECT_EQ(static_cast<int>((p >> 8) & 0xff), (greenStart * 256 + i * greenStep) >> 8) << x;
        EXPECT_EQ(static_cast<int>((p >> 16) & 0xff), 10) << x;
    }
    // The clipped start is a whole colour: pixel 3 differs from the unfloored 57.
    EXPECT_EQ(vp.pixel(3, 3) & 0xff, 56u);
}

TEST(SpanClipping, RightEndStopsAtTheLastColumnAndAStartAtTheWidthDrawsNothing) {
    using SpanDrawer = std::function<void(int y, int xa, int xb, TestViewport&)>;
    // Each lambda adapts one span routine to the common signature. Both ends carry the same depth
    // and colour, so only the column limits matter.
    const std::vector<std::pair<std::string, SpanDrawer>> drawers = {
        {"gouraud", [](int y, int xa, int xb, TestViewport& vp) {
             gouraudSpan(y, {xa, 256, 1, 2, 3}, {xb, 256, 1, 2, 3}, 0, vp.height, vp.target);
         }},
        {"flat", [](int y, int xa, int xb, TestViewport& vp) {
             flatSpan(y, {xa, 256}, {xb, 256}, 7, 0, vp.height, vp.target);
         }},
        {"flat float depth", [](int y, int xa, int xb, TestViewport& vp) {
             flatSpanFloatDepth(y, {xa, 1.0f}, {xb, 1.0f}, 7, vp.target);
         }},
    };
    for (const auto& [name, draw] : drawers) {
        // The float routine needs a float depth buffer, and it is picked by name. Renaming that
        // table entry means changing this comparison as well.
        TestViewport vp(name == "flat float depth");
        draw(5, 57, 75, vp);
        for (int x = 0; x < vp.width; ++x) EXPECT_EQ(vp.drawn(x, 5), x >= 57) << name << " column " << x;
        // A run past column 63 would continue in memory at the start of the next row, so row 6 is
        // checked as well.
        for (int x = 0; x < vp.width; ++x) EXPECT_FALSE(vp.drawn(x, 6)) << name << " spilled into row 6";
        // The first span starts just past the last column. The second ends at column 0, which is
        // exclusive. Neither has a visible pixel.
        draw(7, 64, 70, vp);
        draw(8, -9, 0, vp);
        for (int x = 0; x < vp.width; ++x) {
            EXPECT_FALSE(vp.drawn(x, 7)) << name;
            EXPECT_FALSE(vp.drawn(x, 8)) << name;
        }
    }
}

}  // namespace
}  // namespace ostrevan

namespace ostrevan {
namespace {

// A single-precision attribute: its sides round every sum, so skipped rows are walked one by one.
struct FloatAttribute {
    using Vertex = float;
    using Side = float;
    static Side start(const Vertex& v) { return v; }
    // The change per row along a side. dy must not be 0, or the result is infinite or NaN.
    static Side step(const Vertex& from, const Vertex& to, int dy) { return (to - from) / static_cast<float>(dy); }
    static Side zero() { return 0.0f; }
    // Repeated addition is not the same as one multiplication in floats: adding 0.1f ten times
    // gives 1.0000001. A walk that jumped over rows with a single product could thus end on
    // different values.
    static void advance(Side& side, const Side& step) { side += step; }
};

// What a walk hands to its span routine for each row: y, xA, xB and the sides' values.
template <class Attr, class Record>
std::vector<std::vector<double>> visits(const SkeletonVertex<typename Attr::Vertex> v[3], int top, int bottom,
                                        Record record) {
    std::vector<std::vector<double>> rows;
    walkTriangle<8, Attr>(v, top, bottom, [&](int y, int xA, const typename Attr::Side& sA, int xB,
                                              const typename Attr::Side& sB) {
        // The row is stored before record is called, because record appends the side values to it.
        // Doubles hold 32-bit integers and floats exactly, so comparing rows later loses no
        // difference.
        rows.push_back({static_cast<double>(y), static_cast<double>(xA), static_cast<double>(xB)});
        record(rows.back(), sA, sB);
    });
    return rows;
}

TEST(TriangleSkeleton, RowsOutsideTheWindowAreSkippedWithTheSidesOfTheFullWalk) {
    // Sorted corners: a tall slanted triangle, one with a flat top, one with a flat bottom.
    const int corners[][6] = {{3, -7, 90, 20, -40, 61}, {0, 5, 70, 5, 20, 40}, {10, 2, -30, 30, 50, 30}};
    // Each set of six numbers is three x, y pairs, already ordered by y as the walk is given them.
    for (const auto& c : corners) {
        SkeletonVertex<FixedAttributes<2>::Vertex> fixed[3];
        SkeletonVertex<float> floating[3];
        for (int i = 0; i < 3; ++i) {
            const auto x = static_cast<std::int16_t>(c[2 * i]), y = static_cast<std::int16_t>(c[2 * i + 1]);
            fixed[i] = {x, y, {{static_cast<std::int16_t>(37 * i - 20), static_cast<std::int16_t>(900 * i)}}};
            // Gives about -1.7, -1.4 and -0.5. These have no exact binary form, so the sides pick
            // up rounding as they are stepped.
            floating[i] = {x, y, 0.3f * static_cast<float>(i * i) - 1.7f};
        }
        const auto fixedSides = [](std::vector<double>& r, const FixedAttributes<2>::Side& a,
                                   const FixedAttributes<2>::Side& b) {
            r.insert(r.end(), {double(a.a[0]), double(a.a[1]), double(b.a[0]), double(b.a[1])});
        };
        const auto floatSides = [](std::vector<double>& r, float a, float b) { r.insert(r.end(), {a, b}); };
        // The window reaches far past every corner, so this is the full walk that the narrower
        // windows are filtered from.
        const auto whole = visits<FixedAttributes<2>>(fixed, -1000, 1000, fixedSides);
        const auto wholeFloat = visits<FloatAttribute>(floating, -1000, 1000, floatSides);
        // The windows start above, inside and below the triangles. With bottom equal to top the
        // window is empty, and the walk must then report no rows.
        for (int top = -10; top <= 65; top += 5)
            for (int bottom = top; bottom <= 70; bottom += 7) {
                std::vector<std::vector<double>> expected, expectedFloat;
                for (const auto& r : whole)
                    if (r[0] >= top && r[0] < bottom) expected.push_back(r);
                for (const auto& r : wholeFloat)
                    if (r[0] >= top && r[0] < bottom) expectedFloat.push_back(r);
                // The recorded rows include the side values, so a window that opens partway down
                // must start with exactly what the full walk had reached there.
                EXPECT_EQ(visits<FixedAttributes<2>>(fixed, top, bottom, fixedSides), expected)
                    << "rows " << top << ".." << bottom;
                EXPECT_EQ(visits<FloatAttribute>(floating, top, bottom, floatSides), expectedFloat)
                    << "rows " << top << ".." << bottom;
            }
    }
}

TEST(SpanSteps, DivideExactAndQuotientGiveTheIntegerQuotients) {
    // Whole quotients, those one off a whole number on either side and the ends of the 32-bit
    // range, in both signs, in every lane of a pair and in the odd last one; every divisor the
    // reciprocal table holds, the first ones past it and some up to 31 bits.
    const std::vector<std::int64_t> numerators = {0,         1,          255,        65280,      16777217,
                                                  999999999, 1073741823, 2147483646, 2147483647, 2147483648};
    // All divisors are positive, so the smallest 32-bit value is never divided by -1, which would
    // overflow.
    std::vector<int> divisors = {65535, 65536, 3000017, 2147483647};
    for (int d = 1; d <= kUpwardReciprocalCount + 2; ++d) divisors.push_back(d);
    for (const int d : divisors) {
        std::vector<std::int32_t> values;
        // Each numerator also yields the nearest multiple of d towards zero and its two
        // neighbours. For 255 and 7 these are 252, 251 and 253, with quotients 36, 35 and 36,
        // where a slightly wrong reciprocal would show. The range test drops +2147483648, which
        // counts only when negated.
        for (const std::int64_t n : numerators)
            for (const std::int64_t sign : {1, -1})
                for (const std::int64_t v : {sign * n, sign * n / d * d, sign * n / d * d - 1, sign * n / d * d + 1})
                    if (v >= INT32_MIN && v <= INT32_MAX) values.push_back(static_cast<std::int32_t>(v));
        for (std::size_t i = 0; i < values.size(); ++i) {
            // The offsets put different numerators side by side, so a mix-up between lanes is
            // noticed. The remainder wraps them round at the end of the list.
            const std::int32_t a = values[i], b = values[(i + 7) % values.size()];
            const std::int32_t c = values[(i + 13) % values.size()];
            // Each output array has as many elements as the list passed with it.
            std::int32_t even[4], odd[3];
            divideExact({a, b, c, a}, d, even);
            divideExact({c, a, b}, d, odd);
            // The reference is C++ integer division, which truncates towards zero: -251 / 7 is
            // -35.
            const std::int32_t expected[4] = {a / d, b / d, c / d, a / d};
            for (int k = 0; k < 4; ++k) ASSERT_EQ(even[k], expected[k]) << "lane " << k << ", divisor " << d;
            ASSERT_EQ(odd[0], c / d) << c << " / " << d;
            ASSERT_EQ(odd[1], a / d) << a << " / " << d;
            ASSERT_EQ(odd[2], b / d) << b << " / " << d;
            ASSERT_EQ(quotient(a, d), a / d) << a << " / " << d;
        }
    }
}

}  // namespace
}  // namespace ostrevan
