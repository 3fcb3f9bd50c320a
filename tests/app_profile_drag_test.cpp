// A script drags a profile point of a swept object and the mesh follows on the next frames.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "modelling/profile.h"
#include "platform/client_area.h"

namespace ostrevan {
namespace {

// Runs the loop until the script has been carried out, keeping the window open at its end.
void runScript(App& app, const std::string& text) {
    std::vector<ScriptLine> lines;
    std::string error;
    ASSERT_TRUE(parseScript(text, lines, error)) << error;
    app.script.lines.insert(app.script.lines.end(), lines.begin(), lines.end());
    app.script.active = true;
    for (int guard = 0; guard < 1000; ++guard) {
        // At its last frame the script would close the window: that frame runs without it.
        if (app.script.next == app.script.lines.size() && app.script.framesLeft <= 1 &&
            app.script.lastPeekEmpty) {
            app.script.active = false;
            app.script.framesLeft = 0;
            ASSERT_TRUE(mainLoopIteration(app));
            return;
        }
        ASSERT_TRUE(mainLoopIteration(app));
    }
    FAIL() << "the script did not finish";
}

// Starts the program headless on a 1000 x 700 screen with the sample cube.
void startOnTheCube(App& app) {
    std::string error;
    ASSERT_TRUE(parseCommandLine({"--headless", "--screen", "1000x700",
                                  std::string(OSTREVAN_SOURCE_DIR) + "/samples/cube.3ds"},
                                 app.options, error));
    ASSERT_EQ(startUp(app), -1);
}

TEST(ProfileDragScript, DraggingAProfilePointReshapesTheSweptObject) {
    auto app = std::make_unique<App>();
    startOnTheCube(*app);
    // Start-up draws the profile from the clock; a fixed seed keeps point 3 clear of the others,
    // whose markers could otherwise cover it.
    initProfile(app->profile.curve, app->random, 1);
    runScript(*app, "key F2 3\nkey F11\nframes 1\n");  // "r.s.", rotation stopped
    ASSERT_EQ(app->mesh.vertexCount, 1152);

    // Find profile point 3 by the id its marker leaves in the panel's top bytes.
    int px = -1, py = -1;
    for (int y = 0; y < kProfilePanelSize && px < 0; ++y)
        for (int x = 0; x < kProfilePanelSize; ++x)
            if (app->profilePanel[y * kProfilePanelSize + x] >> 24 == 3) {
                px = x;
                py = y;
                break;
            }
    ASSERT_GE(px, 0) << "no marker of point 3";
    const std::vector<Vec3> before(app->mesh.vertices.data(), app->mesh.vertices + app->mesh.vertexCount);
    const int x = panelLeft(app->viewport) + px, y = profileTop(app->viewport) + py;
    const int toX = panelLeft(app->viewport) + (px + 60) % 390, toY = profileTop(app->viewport) + (py + 45) % 390;
    runScript(*app, "press " + std::to_string(x) + " " + std::to_string(y) + "\nmove " + std::to_string(toX) +
                        " " + std::to_string(toY) + "\nrelease " + std::to_string(toX) + " " +
                        std::to_string(toY) + "\nframes 1\n");
    EXPECT_EQ(app->mesh.vertexCount, 1152);
    int moved = 0;
    for (std::uint32_t i = 0; i < app->mesh.vertexCount; ++i)
        moved += before[i].x != app->mesh.vertices[i].x || before[i].y != app->mesh.vertices[i].y;
    EXPECT_GT(moved, 100);
    // The marker now stands where the drag ended.
    EXPECT_EQ(app->profilePanel[((py + 45) % 390) * kProfilePanelSize + (px + 60) % 390 - 2] >> 24, 3u);
    shutDown(*app);
}

TEST(ProfilePanelArea, ShowsTheBackgroundAgainOnceNoSweptObjectIsCurrent) {
    // On a 1000 x 700 screen the profile panel (rows 200..599) overlaps the control panel's last
    // 50 rows.
    auto app = std::make_unique<App>();
    startOnTheCube(*app);
    const int left = panelLeft(app->viewport), top = profileTop(app->viewport);
    int width = 0, height = 0;
    runScript(*app, "key F2 3\nframes 1\n");  // "r.s.": the panel shows
    std::vector<std::uint32_t> pixels = app->window->clientPixels(width, height);
    EXPECT_EQ(pixels[static_cast<size_t>(top + 300) * width + left + 100],
              app->profilePanel[300 * kProfilePanelSize + 100] & 0x00ffffffu);

    runScript(*app, "key F2 3\nframes 1\n");  // "pipe", "r.sp", then "file"
    pixels = app->window->clientPixels(width, height);
    for (int y = 0; y < kProfilePanelSize; ++y)
        for (int x = 0; x < kProfilePanelSize; ++x) {
            const int cy = top + y;
            const std::uint32_t expected = cy < kControlPanelHeight
                                               ? app->panel.bitmap[cy * kControlPanelWidth + x] & 0x00ffffffu
                                               : kClientBackground;
            ASSERT_EQ(pixels[static_cast<size_t>(cy) * width + left + x], expected) << x << "," << y;
        }
    shutDown(*app);
}

}  // namespace
}  // namespace ostrevan
