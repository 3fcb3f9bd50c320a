/*
 * Checks which pixels, colours and depths the Gouraud, textured and plain line walks write, and
 * that node plotting keeps to the viewport. The tests draw into small TestViewports and read the
 * memory back, often as a set of coordinates from drawnPixels. Some call the line functions
 * directly; the LineModels tests go through drawTriangles with a LineScene, which also covers the
 * choice of edge, map and colour for a shading model. Expected values are worked out by hand,
 * except for clipping, where the same line drawn whole in a larger viewport is the reference.
 */
#include "raster/lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "mesh_fixture.h"
#include "raster_fixture.h"
#include "raster/plain_line.h"
#include "render/setup.h"

namespace ostrevan {
namespace {

using testing::TestViewport;
using Pixel = std::pair<int, int>;  // (x, y)

// The result is a set, so it says nothing about drawing order, and a pixel written twice appears
// once.
std::set<Pixel> drawnPixels(const TestViewport& vp) {
    std::set<Pixel> out;
    for (int y = 0; y < vp.height; ++y)
        for (int x = 0; x < vp.width; ++x)
            if (vp.drawn(x, y)) out.insert({x, y});
    return out;
}

// The depth goes in as the fourth channel after three equal colour channels, so one vertex carries
// all that is stepped along the line.
GouraudVertex grey(int x, int y, int level, int depth16 = 100) {
    const auto c = static_cast<std::int16_t>(level);
    return {{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)}, {c, c, c, static_cast<std::int16_t>(depth16)}};
}

TEST(GouraudLine, VisitsTheStartAndStopsBeforeTheEndInEveryDirection) {
    struct Case {
        const char* what;
        int x0, y0, x1, y1;
        std::set<Pixel> expected;
    };
    const std::vector<Case> cases = {
        {"horizontal", 5, 7, 9, 7, {{5, 7}, {6, 7}, {7, 7}, {8, 7}}},
        {"vertical", 3, 9, 3, 5, {{3, 5}, {3, 6}, {3, 7}, {3, 8}}},
        {"diagonal up", 3, 3, 0, 6, {{0, 6}, {1, 5}, {2, 4}}},
        {"diagonal down", 1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}}},
        // x step (2 * 256) / 6 = 85: minor 512, 597, 682, 767, 852, 937.
        {"steep", 2, 1, 4, 7, {{2, 1}, {2, 2}, {2, 3}, {2, 4}, {3, 5}, {3, 6}}},
        // y step (-2 * 256) / 7 = -73 (toward zero): minor 512, 439, 366, 293, 220, 147, 74.
        {"shallow", 1, 2, 8, 0, {{1, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 0}, {6, 0}, {7, 0}}},
        {"one point", 6, 6, 6, 6, {}},
    };
    for (const Case& c : cases) {
        // The walk starts at the end with the smaller coordinate along the longer axis, whichever
        // argument that is, so one expected set serves both orders. The vertical line from (3, 9)
        // to (3, 5) therefore draws rows 5 to 8 and leaves out row 9. With equal spans x decides:
        // "diagonal up" includes (0, 6) but not (3, 3).
        for (bool reversed : {false, true}) {
            TestViewport vp(false, 16, 12);
            const GouraudVertex p = grey(c.x0, c.y0, 200), q = grey(c.x1, c.y1, 200);
            if (reversed)
                drawGouraudLine(q, p, 0, vp.height, vp.target);
            else
                drawGouraudLine(p, q, 0, vp.height, vp.target);
            EXPECT_EQ(drawnPixels(vp), c.expected) << c.what << (reversed ? " reversed" : "");
        }
    }
}

// A line with ends outside a 16 x 12 viewport is clipped: the viewport gets exactly what the
// whole walk writes there, colours, texels and depths included, and a depth-tested line drawn in
// a band of rows gets exactly that in the band and nothing outside it. The whole walk is drawn
// into a viewport that holds both ends, shifted so that the small one is a window of it.
TEST(Lines, ClippedLinesKeepThePixelsOfTheWholeWalk) {
    struct Case {
        int x0, y0, x1, y1;
    };
    std::vector<Case> cases = {
        {2, 3, 16, 3},       {-1, 3, 5, 3},       {2, 0, 2, 12},      {4, -1, 6, 5},
        {16, 11, 10, 5},     {-3, 14, 14, -3},    {-5, -5, 20, 20},   {-30, 1, 40, 10},
        {7, -20, 9, 30},     {20, 3, 30, 8},      {-9, 20, 30, 14},   {0, 12, 16, 0},
        // Far ends (the shifted whole walk must still fit 16-bit coordinates).
        {-32000, 4, 700, 4}, {5, -32000, 5, 700}, {-32000, -3, 12, 9}, {6, 11, 9, -32000},
    };
    // Lines of every direction through and around the viewport.
    std::uint32_t seed = 7;
    // A fixed seed and wrapping 32-bit arithmetic give the same lines on every run, so a failure
    // can be repeated. The low eight bits are dropped because they repeat quickly in this kind of
    // generator. Both bounds can occur: next(-24, 40) picks among 65 values.
    const auto next = [&seed](int low, int high) {
        seed = seed * 1103515245u + 12345u;
        return low + static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(high - low + 1));
    };
    for (int i = 0; i < 300; ++i) cases.push_back({next(-24, 40), next(-24, 36), next(-24, 40), next(-24, 36)});

    std::vector<std::uint32_t> map(kMapTexels);
    // Each texel holds its own index under a fixed top byte, so a read that is off by a single
    // texel changes the colour.
    for (int i = 0; i < kMapTexels; ++i) map[i] = 0x5a000000u | static_cast<std::uint32_t>(i);
    const auto gouraud = [](int x, int y, int level, int depth16) {
        // One channel rises while another falls and the third stays constant, so swapped channels
        // or a wrong step sign after clipping would show in the colours.
        const auto c = static_cast<std::int16_t>(level);
        return GouraudVertex{{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)},
                             {c, static_cast<std::int16_t>(255 - level), 40, static_cast<std::int16_t>(depth16)}};
    };
    const auto textured = [](int x, int y, int u, int v, int depth16) {
        return TexturedLineEnd{{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)},
                               {static_cast<std::int16_t>(u), static_cast<std::int16_t>(v)},
                               static_cast<std::int16_t>(depth16)};
    };
    for (const Case& c : cases) {
        // The large viewport holds both ends and the small one.
        const int left = std::min({c.x0, c.x1, 0}), top = std::min({c.y0, c.y1, 0});
        // Taking 0 into the minimum and 15 or 11 into the maximum keeps the small viewport inside
        // the large one even when the line misses it. For the line from (-32000, 4) to (700, 4),
        // left is -32000 and the width 32701; the shifted right end is x = 32700, just within the
        // 16-bit limit of 32767.
        const int width = std::max({c.x0, c.x1, 15}) - left + 1, height = std::max({c.y0, c.y1, 11}) - top + 1;
        // Kinds 3 and 4 are the depth-tested lines again, drawn only in rows 3 to 7 as one band.
        for (int kind = 0; kind < 5; ++kind) {
            TestViewport small(false, 16, 12), whole(false, width, height);
            const int firstRow = kind >= 3 ? 3 : 0, endRow = kind >= 3 ? 8 : 12;
            const auto draw = [&](TestViewport& vp, int dx, int dy, int rowFrom, int rowTo) {
                // The remainder picks the line type: kinds 0 and 3 are Gouraud, 1 and 4 textured,
                // 2 plain. The depth-tested types therefore come round a second time with the band
                // rows.
                if (kind % 3 == 0) {
                    drawGouraudLine(gouraud(c.x0 + dx, c.y0 + dy, 10, -300), gouraud(c.x1 + dx, c.y1 + dy, 250, 900),
                                    rowFrom, rowTo, vp.target);
                } else if (kind % 3 == 1) {
                    drawTexturedLine(textured(c.x0 + dx, c.y0 + dy, 3, 500, 700),
                                     textured(c.x1 + dx, c.y1 + dy, 480, 20, -50), map.data(), rowFrom, rowTo,
                                     vp.target);
                } else {
                    DrawTarget target{vp.frame.data(), static_cast<std::uint32_t>(vp.width), kGreen};
                    // The plain line takes no row range, so rowFrom and rowTo go unused here, and
                    // the kinds stop at 4 because kind 5 would ask for a plain line in a band.
                    drawClippedPlainLine(target, vp.width, vp.height, c.x0 + dx, c.y0 + dy, c.x1 + dx, c.y1 + dy);
                }
            };
            draw(small, 0, 0, firstRow, endRow);
            // Shifting by (-left, -top) puts pixel (x, y) of the small viewport at (x - left, y -
            // top) here, the mapping that the comparisons below use.
            draw(whole, -left, -top, 0, height);
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 16; ++x) {
                    const bool inBand = y >= firstRow && y < endRow;
                    ASSERT_EQ(small.pixel(x, y), inBand ? whole.pixel(x - left, y - top) : testing::kBackground)
                        << "kind " << kind << " line " << c.x0 << "," << c.y0 << "-" << c.x1 << "," << c.y1
                        << " at " << x << "," << y;
                    if (!inBand) continue;
                    // Clipping must start the depth at the value the whole walk has reached on
                    // entering the viewport. A plain line is given only the frame pointer, so for
                    // kind 2 both sides still hold the clear value.
                    ASSERT_EQ(small.depth(x, y), whole.depth(x - left, y - top))
                        << "kind " << kind << " line " << c.x0 << "," << c.y0 << "-" << c.x1 << "," << c.y1
                        << " at " << x << "," << y;
                }
        }
    }
}

TEST(GouraudLine, GreyRampDepthTestAndStepsPastHiddenPixels) {
    TestViewport vp(false, 16, 12);
    // Pixel (2, 4) holds something nearer than the line; the walk still advances past it.
    vp.depth(2, 4) = 0;
    // The depth rises by (14 - 10) * 256 / 4 = 256 per pixel. At x = 2 the line is at 12 * 256 =
    // 3072, behind the stored 0, so that pixel keeps both its colour and its depth.
    drawGouraudLine(grey(0, 4, 0, 10), grey(4, 4, 255, 14), 0, vp.height, vp.target);
    // Colour step (255 * 256) / 4 = 16320: whole units 0, 63, 127, 191; bits 24-31 are 0.
    EXPECT_EQ(vp.pixel(0, 4), 0x00000000u);
    EXPECT_EQ(vp.pixel(1, 4), 0x003f3f3fu);
    EXPECT_EQ(vp.pixel(2, 4), testing::kBackground);
    // 0xbf is 191, three colour steps from the start. Had the walk not stepped at the hidden
    // pixel, this would be 0x7f, the 127 that belongs to x = 2.
    EXPECT_EQ(vp.pixel(3, 4), 0x00bfbfbfu);
    EXPECT_EQ(vp.pixel(4, 4), testing::kBackground);
    EXPECT_EQ(vp.depth(0, 4), 10 * 256);
    EXPECT_EQ(vp.depth(1, 4), 11 * 256);
    EXPECT_EQ(vp.depth(2, 4), 0);
    EXPECT_EQ(vp.depth(3, 4), 13 * 256);

    // Equal depth is not nearer: drawing the same line again in another colour changes nothing.
    const std::vector<std::uint32_t> before = vp.frame;
    drawGouraudLine(grey(0, 4, 90, 10), grey(4, 4, 90, 14), 0, vp.height, vp.target);
    EXPECT_EQ(vp.frame, before);
    // A nearer line replaces the pixels.
    drawGouraudLine(grey(0, 4, 90, 9), grey(4, 4, 90, 9), 0, vp.height, vp.target);
    EXPECT_EQ(vp.pixel(1, 4), 0x005a5a5au);
}

TEST(TexturedLine, CopiesWholeTexelsAndWrapsTheIndexOverTheMap) {
    std::vector<std::uint32_t> map(kMapTexels);
    for (int i = 0; i < kMapTexels; ++i) map[i] = 0xa5000000u | static_cast<std::uint32_t>(i);
    TestViewport vp(false, 16, 12);
    const auto end = [](int x, int y, int u, int v) {
        return TexturedLineEnd{{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)},
                               {static_cast<std::int16_t>(u), static_cast<std::int16_t>(v)}, 50};
    };
    // Vertical on screen, rows 510, 511, 512, 513 of column 5 in the map: the last two wrap.
    drawTexturedLine(end(3, 8, 5, 514), end(3, 4, 5, 510), map.data(), 0, vp.height, vp.target);
    // The lower end was passed first, yet the walk begins at y = 4 with row 510. The row step is
    // (4 * 256) / 4 = 256, one map row per pixel, so y = 6 reaches row 512, whose index 512 * 512
    // + 5 wraps to 5.
    EXPECT_EQ(vp.pixel(3, 4), map[510 * 512 + 5]);
    EXPECT_EQ(vp.pixel(3, 5), map[511 * 512 + 5]);
    EXPECT_EQ(vp.pixel(3, 6), map[5]);
    EXPECT_EQ(vp.pixel(3, 7), map[512 + 5]);
    EXPECT_EQ(vp.pixel(3, 8), testing::kBackground);
    // Horizontal, u step (8 * 256) / 4 = 512: columns 0, 2, 4, 6 of row 1.
    drawTexturedLine(end(0, 1, 0, 1), end(4, 1, 8, 1), map.data(), 0, vp.height, vp.target);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(vp.pixel(i, 1), map[512 + 2 * i]) << i;
}

TEST(Nodes, PlotsEveryPointInsideTheViewportAndSkipsThoseOutside) {
    struct Case {
        std::vector<Pixel> points;
        std::set<Pixel> expected;
    };
    // The viewport is 16 x 12: 0 <= x <= 15 and 0 <= y <= 11 are plotted.
    const std::vector<Case> cases = {
        {{{0, 5}, {7, 7}, {8, 8}}, {{0, 5}, {7, 7}, {8, 8}}},
        {{{7, 7}, {16, 8}, {9, 9}}, {{7, 7}, {9, 9}}},
        {{{15, 11}, {0, 0}, {4, 12}}, {{15, 11}, {0, 0}}},
        {{{-1, 3}, {5, -1}, {6, 6}}, {{6, 6}}},
        {{{-32768, -32768}, {16, 0}, {0, 12}}, {}},
    };
    for (const Case& c : cases) {
        TestViewport vp(false, 16, 12);
        ScreenPoint points[3];
        for (int i = 0; i < 3; ++i)
            points[i] = {static_cast<std::int16_t>(c.points[i].first), static_cast<std::int16_t>(c.points[i].second)};
        // Columns need a test of their own, since x = 16 in row 8 has index 8 * 16 + 16 = 144,
        // which is pixel (0, 9) and still inside the frame. Rows -1 and 12 would fall outside the
        // memory altogether.
        plotNodes(points, vp.target);
        EXPECT_EQ(drawnPixels(vp), c.expected);
        for (const Pixel& p : c.expected) EXPECT_EQ(vp.pixel(p.first, p.second), 0xffffffffu);
        // No depth is read or written.
        for (std::int32_t d : vp.depthMemory) ASSERT_EQ(d, testing::kIntegerDepthClear);
    }
}

// Two triangles whose first edges are the same, from (5, 5) to (20, 5).
struct LineScene {
    std::vector<Vec3> screen{{5, 5, 10}, {20, 5, 10}, {12, 30, 10}, {30, 30, 10}};
    std::vector<Vec3> normals{{0.6f, 0, -0.8f}, {0, -0.6f, -0.8f}, {0, 0, -1}, {0, 0.6f, -0.8f}};
    std::vector<TexCoord> coords{{7, 300}, {100, 20}, {1, 1}, {2, 2}};
    std::vector<Triangle> triangles{{{0, 1, 2}}, {{0, 1, 3}}};
    Mesh mesh;
    std::unique_ptr<ShadingResources> shading = std::make_unique<ShadingResources>();

    LineScene() {
        mesh.vertexCount = 4;
        mesh.triangleCount = 2;
        mesh.screenVertices = pageArrayOf(screen);
        mesh.rotatedNormals = pageArrayOf(normals);
        mesh.textureCoords = pageArrayOf(coords);
        mesh.triangles = pageArrayOf(triangles);
        // The three maps have different top bytes (0, 0xff and 0x3c) and no repeated texel within
        // a map, so a drawn colour shows both which map was read and where.
        for (int i = 0; i < kMapTexels; ++i) {
            shading->shadeMap.texels[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0x00ffffffu;
            shading->environmentMap.texels[i] = 0xff000000u | static_cast<std::uint32_t>(i);
            shading->textureMap.texels[i] = 0x3c000000u | static_cast<std::uint32_t>(i * 7);
        }
    }
    // The result is built from pointers to this scene's mesh and shading, so the scene has to stay
    // alive while it is used.
    TriangleSource source(int model) const { return {&mesh, shading.get(), {-500, -500, -900}, model}; }
};

TEST(LineModels, EachTriangleDrawsOnlyItsFirstEdgeFromTheRightMap) {
    LineScene scene;
    std::set<Pixel> edge;
    // Both triangles share this edge, so x = 5 to 19 in row 5 is all that may be drawn. Any other
    // edge would leave row 5 on its way to vertex 2 or 3.
    for (int x = 5; x < 20; ++x) edge.insert({x, 5});
    const TexCoord sphere = sphereCoord(scene.normals[0]);
    const std::uint32_t first[] = {
        scene.shading->shadeMap.texels[sphere.v * 512 + sphere.u],   // 9: shade-map colour
        scene.shading->environmentMap.texels[sphere.v * 512 + sphere.u],  // 11
        scene.shading->textureMap.texels[300 * 512 + 7],                  // 12: texture coordinate
        kGreen,                                                           // 13
    };
    const int models[] = {9, 11, 12, 13};
    for (int i = 0; i < 4; ++i) {
        TestViewport vp(false);
        DrawTarget drawTarget;
        ASSERT_TRUE(shadingModelDrawn(models[i]));
        drawTriangles(scene.source(models[i]), 0, vp.target, drawTarget);
        EXPECT_EQ(drawnPixels(vp), edge) << "model " << models[i];
        // The walk starts at (5, 5), so this pixel shows vertex 0's own value before any step is
        // added. The second triangle repeats the line at equal depth and leaves it unchanged.
        EXPECT_EQ(vp.pixel(5, 5), first[i]) << "model " << models[i];
        if (models[i] == 13) {
            // For model 13, drawTriangles must also point the caller's draw target at this frame,
            // with a pitch counted in pixels rather than bytes.
            EXPECT_EQ(drawTarget.buffer, vp.frame.data());
            EXPECT_EQ(drawTarget.pitch, static_cast<std::uint32_t>(vp.width));
        }
    }
}

TEST(LineModels, ALineWithAnEndOutsideShowsItsPartInside) {
    // The first edges end one pixel right of the 64 x 48 viewport, or far left of it.
    LineScene scene;
    for (float end : {64.0f, -9000.0f}) {
        // Vertex 1 belongs to the first edge of both triangles, so moving it moves both lines.
        scene.mesh.screenVertices[1] = {end, 5, 10};
        std::set<Pixel> edge;
        // With the end at 64 the line covers x = 5 to 63. With the end at -9000 the walk runs
        // rightward from there and stops before vertex 0, so only x = 0 to 4 appear and (5, 5)
        // itself stays empty.
        for (int x = end > 0 ? 5 : 0; x < (end > 0 ? 64 : 5); ++x) edge.insert({x, 5});
        for (int model : {9, 11, 12, 13}) {
            TestViewport vp(false);
            DrawTarget drawTarget;
            drawTriangles(scene.source(model), 0, vp.target, drawTarget);
            EXPECT_EQ(drawnPixels(vp), edge) << "model " << model << " end " << end;
        }
    }
}

TEST(LineModels, NodesModelPlotsEveryVertexOfEachTriangle) {
    LineScene scene;
    TestViewport vp(false);
    DrawTarget drawTarget;
    drawTriangles(scene.source(14), 0, vp.target, drawTarget);
    // Vertices 0 and 1 are plotted once for each triangle, so six points leave four distinct
    // pixels.
    EXPECT_EQ(drawnPixels(vp), (std::set<Pixel>{{5, 5}, {20, 5}, {12, 30}, {30, 30}}));
}

}  // namespace
}  // namespace ostrevan
