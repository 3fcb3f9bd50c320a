// The window procedure on a headless App: keys and clicks step buttons and run their commands.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/camera.h"
#include "app/file_commands.h"
#include "app/window_procedure.h"
#include "mesh_files.h"
#include "program_run.h"
#include "render/setup.h"
#include "scene/object_file.h"
#include "temp_folder.h"

namespace ostrevan {
namespace {

std::unique_ptr<App> startedApp(const char* screen = "1000x700") {
    auto app = std::make_unique<App>();
    std::string error;
    EXPECT_TRUE(parseCommandLine({"--headless", "--screen", screen,
                                  std::string(OSTREVAN_SOURCE_DIR) + "/samples/cube.3ds"},
                                 app->options, error));
    EXPECT_EQ(startUp(*app), -1);
    return app;
}

void key(App& app, std::uint16_t code, int times = 1) {
    for (int i = 0; i < times; ++i) windowProcedure(app, Message{MessageKind::KeyDown, code});
}

void click(App& app, MessageKind kind, int x, int y) {
    Message message{kind};
    message.x = x;
    message.y = y;
    windowProcedure(app, message);
}

TEST(WindowProcedure, ZoomKeysMultiplyInSinglePrecision) {
    auto app = startedApp();
    const float start = app->rotation.zoom;
    EXPECT_EQ(start, 300.0f);  // VH / 2 for a 700-pixel screen
    key(*app, vk::F1 + 2, 4);  // F3
    key(*app, vk::Add);
    float expected = start;
    for (int i = 0; i < 5; ++i) expected *= 1.2f;
    EXPECT_EQ(app->rotation.zoom, expected);
    key(*app, vk::F1 + 3);  // F4
    EXPECT_EQ(app->rotation.zoom, expected * 0.8f);
    shutDown(*app);
}

// The x extent of the object saved by "save obj." from the next frame, read back from both files;
// -1 when a file does not read back.
std::vector<float> savedExtents(App& app, const std::filesystem::path& folder) {
    mainLoopIteration(app);
    saveObjectFiles(app.mesh, folder.string());
    std::vector<float> extents;
    for (const char* name : {"object.3ds", "object.asc"}) {
        ObjectImage image;
        Mesh mesh;
        std::string reason;
        if (!loadObjectImage((folder / name).string(), image, reason) || !buildMeshFromImage(image, mesh)) {
            extents.push_back(-1.0f);
            continue;
        }
        float low = mesh.vertices[0].x, high = low;
        for (std::uint32_t i = 0; i < mesh.vertexCount; ++i) {
            const Vec3 v = mesh.vertices[i];
            // Finite and inside the 16-bit screen coordinates, or the picture means nothing.
            EXPECT_TRUE(std::fabs(v.x) < 32768 && std::fabs(v.y) < 32768 && std::fabs(v.z) < 32768) << name;
            low = std::min(low, v.x);
            high = std::max(high, v.x);
        }
        extents.push_back(high - low);
    }
    return extents;
}

TEST(WindowProcedure, ZoomStopsAtBothEndsAndComesBack) {
    auto app = startedApp();
    const TempFolder temp;
    const std::filesystem::path& folder = temp.path;
    key(*app, vk::F1 + 10);  // "run / stop": the view keeps still
    const std::vector<float> start = savedExtents(*app, folder);
    key(*app, vk::F1 + 2, 500);  // F3, far past any sensible zoom
    EXPECT_TRUE(std::isfinite(app->rotation.zoom));
    for (float extent : savedExtents(*app, folder)) EXPECT_GT(extent, 880.0f);  // wider than the viewport
    key(*app, vk::F1 + 3, 1000);  // F4
    EXPECT_GT(app->rotation.zoom, 0.0f);
    for (float extent : savedExtents(*app, folder)) {
        EXPECT_GE(extent, 1.0f);  // still at least a pixel
        EXPECT_LT(extent, 10.0f);
    }
    key(*app, vk::F1 + 2, 40);
    const std::vector<float> back = savedExtents(*app, folder);
    for (int i = 0; i < 2; ++i) EXPECT_GT(back[i], start[i]);
    shutDown(*app);
}

// On a screen under 750 rows the profile panel sits below the control panel instead of over it:
// the control panel shows whole, and a click on it never grabs a profile point.
TEST(WindowProcedure, ProfilePanelKeepsClearOfTheControlPanelOnShortScreens) {
    auto app = startedApp("1280x600");
    key(*app, vk::F1 + 1, 3);  // F2: "cur object" on "r.s."
    for (int i = 0; i < 8; ++i) app->profile.curve.profilePoints[i] = {static_cast<std::int16_t>(50 + 40 * i), 50};
    mainLoopIteration(*app);
    const int left = panelLeft(app->viewport), top = profileTop(app->viewport);
    EXPECT_GE(top, kControlPanelHeight);
    int width = 0, height = 0;
    const std::vector<std::uint32_t> client = app->window->clientPixels(width, height);
    for (int y = 0; y < kControlPanelHeight; ++y)
        for (int x = 0; x < kControlPanelWidth; ++x)
            ASSERT_EQ(client[static_cast<std::size_t>(y) * width + left + x],
                      app->panel.bitmap[y * kControlPanelWidth + x] & 0x00ffffffu)
                << x << ", " << y;
    // Point 0 at panel (50, 50): where the panel would begin at SH - 500 that is on the control panel.
    click(*app, MessageKind::LeftButtonDown, left + 47, app->viewport.SH - 500 + 52);
    EXPECT_FALSE(app->profile.pointDrag);
    click(*app, MessageKind::LeftButtonUp, left + 47, app->viewport.SH - 500 + 52);
    // Its marker covers the five columns left of it, rows 48 to 52; the curve runs to the right.
    click(*app, MessageKind::LeftButtonDown, left + 47, top + 52);
    EXPECT_TRUE(app->profile.pointDrag);
    EXPECT_EQ(app->profile.draggedPoint, 0);
    click(*app, MessageKind::LeftButtonUp, left + 47, top + 52);
    shutDown(*app);
}

TEST(WindowProcedure, ClickActivatesOnReleaseOverTheSameButtonOnly) {
    auto app = startedApp();
    const int left = panelLeft(app->viewport);
    // "rotary" is panel (2, 2)-(85, 20); "mot. blur" (2, 22)-(85, 40).
    click(*app, MessageKind::LeftButtonDown, left + 10, 10);
    click(*app, MessageKind::LeftButtonUp, left + 10, 30);
    EXPECT_EQ(buttonState(app->panel, ButtonId::Rotary), kRotateY);
    EXPECT_EQ(buttonState(app->panel, ButtonId::MotionBlur), kOff);
    click(*app, MessageKind::LeftButtonUp, left + 10, 10);  // "rotary" kept its pressed flag
    EXPECT_EQ(buttonState(app->panel, ButtonId::Rotary), kRotateX);
    // A release on a state label, right of every rectangle, does nothing.
    click(*app, MessageKind::LeftButtonDown, left + 100, 10);
    click(*app, MessageKind::LeftButtonUp, left + 100, 10);
    EXPECT_EQ(buttonState(app->panel, ButtonId::Rotary), kRotateX);
    shutDown(*app);
}

TEST(WindowProcedure, CustomRotationFollowsTheDragFromItsAnchor) {
    auto app = startedApp();
    key(*app, vk::F12, 3);  // "cust"
    click(*app, MessageKind::LeftButtonDown, 100, 200);
    click(*app, MessageKind::MouseMove, 141, 190);
    EXPECT_EQ(app->input.customRotation[0], 10);               // (141 - 100) >> 2
    EXPECT_EQ(app->input.customRotation[1], (65536 - 10) >> 2);  // (190 - 200) mod 65536 >> 2
    click(*app, MessageKind::LeftButtonUp, 141, 190);
    mainLoopIteration(*app);
    EXPECT_EQ(app->rotation.angleX, 10u);
    EXPECT_EQ(app->rotation.angleY, ((65536u - 10) >> 2) % 256);
    // A press at client x = 0 starts no drag: moves change nothing.
    click(*app, MessageKind::LeftButtonDown, 0, 200);
    click(*app, MessageKind::MouseMove, 80, 260);
    EXPECT_EQ(app->input.customRotation[0], 10);
    click(*app, MessageKind::LeftButtonUp, 80, 260);
    // The next drag goes on from there instead of jumping back to the start.
    click(*app, MessageKind::LeftButtonDown, 300, 300);
    click(*app, MessageKind::MouseMove, 300, 300);
    EXPECT_EQ(app->input.customRotation[0], 10);
    click(*app, MessageKind::MouseMove, 320, 308);
    click(*app, MessageKind::LeftButtonUp, 320, 308);
    mainLoopIteration(*app);
    EXPECT_EQ(app->rotation.angleX, 15u);                      // 10 + 20 / 4
    EXPECT_EQ(app->rotation.angleY, ((65536u - 10) / 4 + 2) % 256);  // 253 + 8 / 4
    shutDown(*app);
}

TEST(WindowProcedure, WheelNotchesRunTheZoomCommands) {
    auto app = startedApp();
    Message wheel{MessageKind::Wheel};
    wheel.notches = 2;
    windowProcedure(*app, wheel);
    EXPECT_EQ(app->rotation.zoom, 300.0f * 1.2f * 1.2f);
    EXPECT_EQ(panelButton(app->panel, ButtonId::ZoomIn).state, 0);  // stepped twice, as by F3
    wheel.notches = -1;
    windowProcedure(*app, wheel);
    EXPECT_EQ(app->rotation.zoom, 300.0f * 1.2f * 1.2f * 0.8f);
    shutDown(*app);
}

// Two middle-button drags to the right turn the view about the screen's vertical axis by their
// sum, the second going on from where the first left it; a drag down tips the front downwards.
TEST(WindowProcedure, MiddleDragOrbitsFromThePresentOrientation) {
    auto app = startedApp();
    key(*app, vk::F11);  // stop: the angles stay 0
    for (int start : {100, 500}) {
        click(*app, MessageKind::MiddleButtonDown, start, 300);
        click(*app, MessageKind::MouseMove, start + 15, 300);
        click(*app, MessageKind::MouseMove, start + 40, 300);
        click(*app, MessageKind::MiddleButtonUp, start + 40, 300);
    }
    click(*app, MessageKind::MouseMove, 700, 100);  // no button held: no turn
    mainLoopIteration(*app);
    const double a = 80 * 3.14159265358979 / 256;  // half an angle step per pixel
    const Matrix3& m = app->rotation.rotationMatrix;
    EXPECT_NEAR(m.r[0][0], std::cos(a), 1e-6);
    EXPECT_NEAR(m.r[0][2], std::sin(a), 1e-6);
    EXPECT_NEAR(m.r[2][0], -std::sin(a), 1e-6);  // (0, 0, -1), in front, moves right: x' = -r2.x
    EXPECT_NEAR(m.r[1][1], 1.0, 1e-6);

    key(*app, 'R');
    click(*app, MessageKind::MiddleButtonDown, 100, 100);
    click(*app, MessageKind::MouseMove, 100, 132);
    mainLoopIteration(*app);
    const double b = 32 * 3.14159265358979 / 256;
    EXPECT_NEAR(m.r[2][1], -std::sin(b), 1e-6);  // (0, 0, -1) moves down: y' = -r2.y > 0
    EXPECT_NEAR(m.r[0][0], 1.0, 1e-6);           // R undid the turn about the vertical axis
    shutDown(*app);
}

// Undoing an object change or a Bezier build brings back the object and the state of the button
// that chose it; redo goes forward again.
TEST(WindowProcedure, UndoOfAnObjectChangeRestoresTheButtonThatChoseIt) {
    auto app = startedApp();
    Message undo{MessageKind::KeyDown, 'Z'}, redo{MessageKind::KeyDown, 'Y'};
    undo.ctrl = redo.ctrl = true;
    key(*app, vk::F2);  // "hrt"
    const unsigned heartVertices = app->mesh.vertexCount;
    EXPECT_EQ(app->status.objectName, "heart");
    key(*app, 'B');  // "pot"
    EXPECT_EQ(app->status.objectName, "teapot");
    windowProcedure(*app, undo);
    EXPECT_EQ(buttonState(app->panel, ButtonId::BezierSurface), kBezierMain);
    EXPECT_EQ(app->mesh.vertexCount, heartVertices);
    windowProcedure(*app, undo);
    EXPECT_EQ(buttonState(app->panel, ButtonId::CurrentObject), kObjectFile);
    EXPECT_EQ(app->mesh.vertexCount, 8u);
    EXPECT_EQ(app->status.objectName, "cube.3ds");
    EXPECT_EQ(app->status.notice, "undone: object change");
    windowProcedure(*app, redo);
    EXPECT_EQ(buttonState(app->panel, ButtonId::CurrentObject), kObjectHeart);
    EXPECT_EQ(app->status.objectName, "heart");
    windowProcedure(*app, redo);
    EXPECT_EQ(buttonState(app->panel, ButtonId::BezierSurface), kBezierPot);
    EXPECT_EQ(app->status.objectName, "teapot");
    shutDown(*app);
}

// Undoing the opening of another file brings back the object and the file the title names.
TEST(WindowProcedure, UndoOfAnOpenedFileNamesTheEarlierFileAgain) {
    auto app = startedApp();
    const std::string cube = app->objectFile;
    ASSERT_TRUE(openObjectFrom(*app, std::string(OSTREVAN_SOURCE_DIR) + "/samples/icosahedron.3ds"));
    finishBackgroundWork(*app);
    EXPECT_EQ(app->mesh.vertexCount, 12u);
    Message undo{MessageKind::KeyDown, 'Z'};
    undo.ctrl = true;
    windowProcedure(*app, undo);
    EXPECT_EQ(app->mesh.vertexCount, 8u);
    EXPECT_EQ(app->objectFile, cube);
    EXPECT_EQ(app->status.objectName, "cube.3ds");
    shutDown(*app);
}

// A file named without a folder (as typed after the program's name in a terminal) lies in the
// current folder: the next chooser starts there, named in full, not wherever the chooser likes.
TEST(WindowProcedure, ChoosersStartInTheFolderOfABareFileName) {
    auto app = startedApp();
    const fs::path before = fs::current_path();
    fs::current_path(std::string(OSTREVAN_SOURCE_DIR) + "/samples");
    const bool opened = openObjectFrom(*app, "icosahedron.3ds");
    finishBackgroundWork(*app);
    const std::string folder = app->lastFolder;
    fs::current_path(before);
    ASSERT_TRUE(opened);
    EXPECT_EQ(fs::path(folder), fs::canonical(std::string(OSTREVAN_SOURCE_DIR) + "/samples"));
    ASSERT_TRUE(openObjectFrom(*app, std::string(OSTREVAN_SOURCE_DIR) + "/samples/cube.3ds"));
    finishBackgroundWork(*app);
    EXPECT_EQ(fs::path(app->lastFolder), fs::path(std::string(OSTREVAN_SOURCE_DIR) + "/samples"));
    shutDown(*app);
}

// A drag outside the profile panel turns the current segment of a swept object; one Ctrl+Z puts
// the object and the segment's angles back as they were before the press.
TEST(WindowProcedure, UndoOfAProfileDragTakesTheWholeDragBack) {
    auto app = startedApp();
    key(*app, vk::F2, 3);  // "r.s."
    const auto positions = [&] {
        std::vector<float> p;
        for (std::uint32_t i = 0; i < app->mesh.vertexCount; ++i)
            p.insert(p.end(), {app->mesh.vertices[i].x, app->mesh.vertices[i].y, app->mesh.vertices[i].z});
        return p;
    };
    const std::vector<float> before = positions();
    click(*app, MessageKind::LeftButtonDown, 100, 200);
    click(*app, MessageKind::MouseMove, 130, 220);
    click(*app, MessageKind::MouseMove, 150, 260);
    click(*app, MessageKind::LeftButtonUp, 150, 260);
    EXPECT_EQ(app->profile.orientation[0].first, 150);
    ASSERT_NE(positions(), before);
    Message undo{MessageKind::KeyDown, 'Z'};
    undo.ctrl = true;
    windowProcedure(*app, undo);
    EXPECT_EQ(app->status.notice, "undone: profile change");
    EXPECT_EQ(app->profile.orientation[0].first, 0);
    EXPECT_EQ(positions(), before);
    shutDown(*app);
}

// More than a hundred changes: the newest hundred can be undone one by one and redone.
TEST(WindowProcedure, UndoKeepsAHundredStepsAndRedoesThem) {
    auto app = startedApp();
    const float start = app->mesh.vertices[0].x;
    for (int i = 1; i <= 105; ++i) {
        std::optional<MeshSnapshot> before = takeSnapshot(*app, "step " + std::to_string(i));
        ASSERT_TRUE(before);
        app->mesh.vertices[0].x = start + static_cast<float>(i);
        commitIfChanged(*app, std::move(*before));
    }
    commitIfChanged(*app, *takeSnapshot(*app, "no change"));  // nothing to record
    Message undo{MessageKind::KeyDown, 'Z'};
    undo.ctrl = true;
    for (int i = 0; i < 100; ++i) windowProcedure(*app, undo);
    EXPECT_EQ(app->mesh.vertices[0].x, start + 5.0f);
    EXPECT_EQ(app->status.notice, "undone: step 6");
    windowProcedure(*app, undo);
    EXPECT_EQ(app->status.notice, "nothing to undo");
    EXPECT_EQ(app->mesh.vertices[0].x, start + 5.0f);
    Message redo{MessageKind::KeyDown, 'Z'};
    redo.ctrl = redo.shift = true;
    windowProcedure(*app, redo);
    EXPECT_EQ(app->mesh.vertices[0].x, start + 6.0f);
    EXPECT_EQ(app->status.notice, "redone: step 6");
    redo = Message{MessageKind::KeyDown, 'Y'};
    redo.ctrl = true;
    for (int i = 0; i < 99; ++i) windowProcedure(*app, redo);
    EXPECT_EQ(app->mesh.vertices[0].x, start + 105.0f);
    windowProcedure(*app, redo);
    EXPECT_EQ(app->status.notice, "nothing to redo");
    shutDown(*app);
}

// "do triang." with no corner inside the texture area leaves the object alone and records no
// undo step.
TEST(WindowProcedure, ASubdivisionThatSplitsNothingRecordsNoUndoStep) {
    auto app = startedApp();
    app->textureArea = {1, 1, 2, 2};
    const std::vector<Vec3> before(app->mesh.vertices.data(), app->mesh.vertices + app->mesh.vertexCount);
    key(*app, 'T');
    EXPECT_EQ(app->status.notice, "nothing to subdivide in the texture area");
    EXPECT_TRUE(app->history.undo.empty());
    ASSERT_EQ(app->mesh.vertexCount, before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), app->mesh.vertices.data(),
                           [](Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }));
    shutDown(*app);
}

// The object's positions and triangle corners, what an undo step must bring back.
std::vector<float> objectOf(const App& app) {
    std::vector<float> object;
    for (std::uint32_t i = 0; i < app.mesh.vertexCount; ++i)
        object.insert(object.end(), {app.mesh.vertices[i].x, app.mesh.vertices[i].y, app.mesh.vertices[i].z});
    for (std::uint32_t t = 0; t < app.mesh.triangleCount; ++t)
        for (std::uint32_t v : app.mesh.triangles[t].v) object.push_back(static_cast<float>(v));
    return object;
}

// Zoomed out so that the cube's corners leave the viewport's edges, "edit mesh." on "vert",
// then a drag of the first vertex whose marker takes the press, 15 pixels right and 10 down,
// released on its marker where the next frame draws it.
void dragAVertex(App& app) {
    key(app, vk::F1 + 3, 2);  // F4
    key(app, 'V');
    ASSERT_TRUE(mainLoopIteration(app));
    for (std::uint32_t i = 0; i < app.mesh.vertexCount && !editDragActive(app.editDrag); ++i) {
        const Vec3 s = app.mesh.screenVertices[i];
        const int x = static_cast<int>(std::lrint(s.x)) + 1, y = static_cast<int>(std::lrint(s.y)) + kNameStripHeight;
        click(app, MessageKind::LeftButtonDown, x, y);
        if (editDragActive(app.editDrag)) {
            click(app, MessageKind::MouseMove, x + 15, y + 10);
            ASSERT_TRUE(mainLoopIteration(app));
            click(app, MessageKind::LeftButtonUp, x + 15, y + 10);
            return;
        }
        click(app, MessageKind::LeftButtonUp, x, y);
    }
    FAIL() << "no vertex marker took a press";
}

// Each change, made `changes` times under an undo budget of `budgetSteps` of its own undo steps
// (0: the standing budget), can be undone step by step back to where the oldest kept step
// begins, one more undo finding nothing, and redone to the end. With a budget of two steps the
// third change drops the oldest.
TEST(WindowProcedure, UndoAndRedoTakeEachChangeBackAndForth) {
    struct Case {
        const char* name;
        void (*change)(App&);
        const char* what;
        int changes, budgetSteps, undoable;
    };
    const Case cases[] = {
        {"mesh drag", dragAVertex, "mesh edit", 1, 0, 1},
        {"displacement", [](App& app) { key(app, 'D'); }, "displacement", 1, 0, 1},
        {"Bezier build", [](App& app) { key(app, 'B'); }, "Bezier model", 1, 0, 1},
        {"byte budget", [](App& app) { key(app, 'D'); }, "displacement", 3, 2, 2},
    };
    Message undo{MessageKind::KeyDown, 'Z'}, redo{MessageKind::KeyDown, 'Y'};
    undo.ctrl = redo.ctrl = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = startedApp();
        if (c.budgetSteps > 0) {
            const std::optional<MeshSnapshot> step = takeSnapshot(*app, c.what);
            ASSERT_TRUE(step);
            app->history.byteBudget = step->bytes() * c.budgetSteps + step->bytes() / 2;
        }
        std::vector<std::vector<float>> objects = {objectOf(*app)};
        for (int i = 0; i < c.changes; ++i) {
            c.change(*app);
            objects.push_back(objectOf(*app));
            ASSERT_NE(objects.back(), objects[objects.size() - 2]) << "change " << i << " changed nothing";
        }
        for (int i = 1; i <= c.undoable; ++i) {
            windowProcedure(*app, undo);
            EXPECT_EQ(app->status.notice, std::string("undone: ") + c.what);
            EXPECT_EQ(objectOf(*app), objects[c.changes - i]) << "undo " << i;
        }
        windowProcedure(*app, undo);
        EXPECT_EQ(app->status.notice, "nothing to undo");
        EXPECT_EQ(objectOf(*app), objects[c.changes - c.undoable]);
        for (int i = 0; i < c.undoable; ++i) windowProcedure(*app, redo);
        EXPECT_EQ(app->status.notice, std::string("redone: ") + c.what);
        EXPECT_EQ(objectOf(*app), objects.back());
        shutDown(*app);
    }
}

TEST(WindowProcedure, EscapeAndDestroyPostQuit) {
    for (const Message& message : {Message{MessageKind::KeyDown, vk::Escape}, Message{MessageKind::Destroy}}) {
        auto app = startedApp();
        windowProcedure(*app, message);
        ASSERT_TRUE(app->window->peekMessage());
        EXPECT_EQ(app->window->getMessage().kind, MessageKind::Quit);
        EXPECT_FALSE(mainLoopIteration(*app) && app->window->peekMessage());
        shutDown(*app);
    }
}

TEST(WindowProcedure, ScriptedClicksAndKeysShowInTheSnapshot) {
    namespace fs = std::filesystem;
    const TempFolder temp;
    const fs::path& folder = temp.path;
    const std::string script = (folder / "script.txt").string();
    const std::string shot = (folder / "panel.png").string();
    // Click "rotary" (panel x 10, y 10 at the panel's left 600), then the space bar.
    std::FILE* file = std::fopen(script.c_str(), "w");
    std::fprintf(file, "press 610 10\nrelease 610 10\nkey SPACE\nframes 1\nshot %s\n", shot.c_str());
    std::fclose(file);
    const std::string command = std::string("'") + OSTREVAN_BINARY + "' --headless --screen 1000x700 --script '" +
                                script + "' '" + OSTREVAN_SOURCE_DIR + "/samples/cube.3ds'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    unsigned width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = readPng(shot, width, height);
    ASSERT_EQ(width, 1000u);
    ASSERT_EQ(height, 730u);

    // The same steps in-process give the panel bitmap and the name line the user must see.
    auto app = startedApp();
    click(*app, MessageKind::LeftButtonDown, 610, 10);
    click(*app, MessageKind::LeftButtonUp, 610, 10);
    key(*app, vk::Space);
    EXPECT_EQ(buttonState(app->panel, ButtonId::Rotary), kRotateX);
    EXPECT_EQ(buttonState(app->panel, ButtonId::DrawModel), kSpotLight);
    for (int y = 0; y < kControlPanelHeight; ++y)
        for (int x = 0; x < kControlPanelWidth; ++x)
            ASSERT_EQ(pixels[static_cast<std::size_t>(y) * width + 600 + x], app->panel.bitmap[y * kControlPanelWidth + x] & 0x00ffffffu)
                << "panel pixel " << x << "," << y;
    // The name, unpadded, then the separator before the object's name.
    std::string shown = shadingModelName(0);
    shown = shown.substr(0, shown.find_last_not_of(' ') + 1) + " | ";
    auto reference = createHeadlessWindow(400, 30);
    reference->drawTextLine(10, 10, shown.c_str(), static_cast<int>(shown.size()), 1);
    int refWidth = 0, refHeight = 0;
    const std::vector<std::uint32_t> name = reference->clientPixels(refWidth, refHeight);
    for (int y = 10; y < 26; ++y)
        for (int x = 10; x < 10 + static_cast<int>(shown.size()) * 8; ++x)
            ASSERT_EQ(pixels[static_cast<std::size_t>(y) * width + x], name[static_cast<std::size_t>(y) * refWidth + x]) << x << "," << y;
    shutDown(*app);
}

// Opening a file starts its view afresh, whatever the view was: an imported one fitted and seen
// from above (a square lying in its ground plane shows), a .3ds one as at start-up. Y turns the
// object to the next up axis, named in the strip, and Ctrl+Z turns it back.
TEST(WindowProcedure, OpeningStartsTheViewAfreshAndYStepsTheUpAxis) {
    auto app = startedApp();
    TempFolder folder;
    const std::string flat =
        folder.write("flat.obj", "v -1 0 -1\nv 1 0 -1\nv 1 0 1\nv -1 0 1\nf 1 4 3 2\n");
    key(*app, vk::F1 + 2, 3);  // zoom in
    app->rotation.angleY = 40;
    app->input.customRotation[0] = 7;
    ASSERT_TRUE(openObjectFrom(*app, flat));
    finishBackgroundWork(*app);
    EXPECT_EQ(app->rotation.angleY, 0u);
    EXPECT_EQ(app->input.customRotation[0], 0);
    EXPECT_TRUE(app->rotation.orbited);
    EXPECT_EQ(app->rotation.zoom, fittingZoom(app->mesh, app->viewport, nullptr));
    renderFrame(*app, frameSettings(*app));
    const std::uint32_t* frame = app->buffers.frame;
    const auto lit = std::count_if(frame, frame + app->buffers.pixelCount, [](std::uint32_t p) { return (p & 0xffffff) != 0; });
    EXPECT_GT(lit, static_cast<long>(app->buffers.pixelCount / 20));  // edge-on it would be a line

    key(*app, vk::F1 + 2);
    ASSERT_TRUE(openObjectFrom(*app, std::string(OSTREVAN_SOURCE_DIR) + "/samples/cube.3ds"));
    finishBackgroundWork(*app);
    EXPECT_FALSE(app->rotation.orbited);
    EXPECT_EQ(app->rotation.zoom, 300.0f);
    EXPECT_EQ(statusLine(*app).find(", up "), std::string::npos) << statusLine(*app);

    key(*app, 'Y');
    EXPECT_EQ(app->mesh.placement.up, kUpPlusZ);
    EXPECT_NE(statusLine(*app).find("cube.3ds, up +Z |"), std::string::npos) << statusLine(*app);
    Message undo{MessageKind::KeyDown, 'Z'};
    undo.ctrl = true;
    windowProcedure(*app, undo);
    EXPECT_EQ(app->mesh.placement.up, kUpMinusY);
    EXPECT_EQ(statusLine(*app).find(", up "), std::string::npos) << statusLine(*app);
    shutDown(*app);
}

// A sheet of two faces on the same corners, wound opposite ways, has no vertex normal of its own:
// each corner takes its first face's, so the start-up Phong model lights it as Gouraud does.
TEST(WindowProcedure, ADoubleSidedSheetIsLitUnderPhongAndGouraud) {
    auto app = startedApp();
    TempFolder folder;
    ASSERT_TRUE(openObjectFrom(*app, folder.write("sheet.obj", "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\n"
                                                               "f 1 2 3\nf 1 3 4\nf 1 3 2\nf 1 4 3\n")));
    finishBackgroundWork(*app);
    for (const int model : {15, 2}) {
        panelButton(app->panel, ButtonId::DrawModel).state = static_cast<std::uint8_t>(model);
        renderFrame(*app, frameSettings(*app));
        const std::uint32_t* frame = app->buffers.frame;
        const auto lit = std::count_if(frame, frame + app->buffers.pixelCount,
                                       [](std::uint32_t p) { return (p & 0xffffff) != 0; });
        EXPECT_GT(lit, static_cast<long>(app->buffers.pixelCount / 10)) << "model " << model;
    }
    shutDown(*app);
}

}  // namespace
}  // namespace ostrevan
