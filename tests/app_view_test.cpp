// The view and the window around it on a headless App: perspective, the panels hidden, the
// panels' scale, the question before quitting with unsaved changes, the title and a "cust" drag
// that starts on an edit marker.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/camera.h"
#include "app/file_commands.h"
#include "app/window_procedure.h"
#include "modelling/editing.h"
#include "platform/threads.h"
#include "scene/object_file.h"
#include "temp_folder.h"

namespace ostrevan {
namespace {

std::unique_ptr<App> startedApp(std::vector<std::string> extra = {}) {
    auto app = std::make_unique<App>();
    std::vector<std::string> arguments = {"--headless", "--screen", "1000x700"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back(std::string(OSTREVAN_SOURCE_DIR) + "/samples/teapot.3ds");
    std::string error;
    EXPECT_TRUE(parseCommandLine(arguments, app->options, error)) << error;
    EXPECT_EQ(startUp(*app), -1);
    return app;
}

void key(App& app, std::uint16_t code, int times = 1) {
    for (int i = 0; i < times; ++i) windowProcedure(app, Message{MessageKind::KeyDown, code});
}

void mouse(App& app, MessageKind kind, int x, int y) {
    Message message{kind};
    message.x = x;
    message.y = y;
    windowProcedure(app, message);
}

std::vector<std::uint32_t> frameOf(App& app) {
    mainLoopIteration(app);
    return {app.buffers.frame.data(), app.buffers.frame + app.buffers.pixelCount};
}

// The message the window procedure left for the loop, if any.
std::optional<MessageKind> postedMessage(App& app) {
    if (!app.window->peekMessage()) return std::nullopt;
    return app.window->getMessage().kind;
}

// Every model draws a different picture in perspective, and toggling back gives the
// orthographic frame exactly; the strip names the view while it shows.
TEST(View, BoundingRadiusFindsTheFarthestVertexInEveryPieceOfThePool) {
    // Vertices on a small sphere, one far vertex (3, 4, 12 away: 13) in the first, a middle or
    // the last piece of the work, and a coordinate that is not a number, which counts for nothing.
    Mesh mesh;
    mesh.vertexCount = 3 * kPieceElements + 5;
    mesh.triangleCount = 1;
    ASSERT_TRUE(allocateMeshArrays(mesh, false));
    WorkerPool pool(3);
    for (const std::uint32_t far : {0u, 2 * kPieceElements + 7, mesh.vertexCount - 1}) {
        for (std::uint32_t i = 0; i < mesh.vertexCount; ++i)
            mesh.vertices[i] = {std::cos(i * 0.1f) * 0.5f, std::sin(i * 0.1f) * 0.5f, 0.25f};
        mesh.vertices[kPieceElements + 3].y = std::nanf("");
        mesh.vertices[far] = {3.0f, -4.0f, 12.0f};
        EXPECT_EQ(boundingRadius(mesh, &pool), 13.0) << "far vertex " << far;
        EXPECT_EQ(boundingRadius(mesh, nullptr), 13.0) << "far vertex " << far;
    }
}

TEST(View, PerspectiveTogglesForEveryModelAndBackExactly) {
    auto app = startedApp();
    key(*app, vk::F11);  // stopped: consecutive frames are the same picture
    for (int model = 0; model < 16; ++model) {
        key(*app, vk::Space);
        const std::vector<std::uint32_t> orthographic = frameOf(*app);
        key(*app, vk::Digit5);
        EXPECT_EQ(app->status.view, "perspective");
        EXPECT_NE(frameOf(*app), orthographic) << "model " << model;
        key(*app, vk::Digit5);
        EXPECT_EQ(app->status.view, "");
        EXPECT_EQ(frameOf(*app), orthographic) << "model " << model;
    }
    shutDown(*app);
}

// A file saved while the perspective view shows holds the object as the orthographic view has
// it, not its foreshortened picture.
TEST(View, SavingFromThePerspectiveViewKeepsTheObjectsShape) {
    TempFolder folder;
    auto app = startedApp();
    key(*app, vk::F11);
    std::vector<Vec3> saved[2];
    for (int perspective = 0; perspective < 2; ++perspective) {
        if (perspective) key(*app, vk::Digit5);
        mainLoopIteration(*app);
        const std::string path = (folder.path / ("view" + std::to_string(perspective) + ".3ds")).string();
        ASSERT_TRUE(saveObjectTo(*app, path));
        ObjectImage image;
        Mesh mesh;
        std::string reason;
        ASSERT_TRUE(loadObjectImage(path, image, reason) && buildMeshFromImage(image, mesh)) << reason;
        saved[perspective].assign(mesh.vertices.data(), mesh.vertices + mesh.vertexCount);
    }
    ASSERT_EQ(saved[0].size(), saved[1].size());
    float largest = 0;
    for (std::size_t i = 0; i < saved[0].size(); ++i)
        largest = std::max({largest, std::fabs(saved[0][i].x - saved[1][i].x), std::fabs(saved[0][i].y - saved[1][i].y),
                            std::fabs(saved[0][i].z - saved[1][i].z)});
    EXPECT_LT(largest, 0.01f);  // pixels; the shown picture moves its outline by tens
    shutDown(*app);
}

// F10: the viewport takes the whole client area below the name strip, the object keeps its size
// relative to the viewport height, the keys still step their buttons and a click where the panel
// was reaches the viewport; F10 again brings the layout back.
TEST(View, F10GivesTheViewportTheWholeWindowAndTakesItBack) {
    auto app = startedApp();
    const float zoom = app->rotation.zoom;
    key(*app, vk::F10);
    EXPECT_EQ(app->viewport.VW, 1000);
    EXPECT_EQ(app->viewport.VH, 700);
    EXPECT_FLOAT_EQ(app->rotation.zoom, zoom * 700 / 600);
    key(*app, vk::F12);
    EXPECT_EQ(buttonState(app->panel, ButtonId::Rotary), 1);
    mouse(*app, MessageKind::LeftButtonDown, 610, 10);  // "rotary" before
    mouse(*app, MessageKind::LeftButtonUp, 610, 10);
    EXPECT_EQ(buttonState(app->panel, ButtonId::Rotary), 1);
    const std::vector<std::uint32_t> frame = frameOf(*app);
    int width = 0, height = 0;
    const std::vector<std::uint32_t> client = app->window->clientPixels(width, height);
    EXPECT_EQ(client[static_cast<std::size_t>(100 + kNameStripHeight) * width + 900], frame[100 * 1000 + 900]);
    key(*app, vk::F10);
    EXPECT_EQ(app->viewport.VW, 600);
    EXPECT_EQ(app->viewport.VH, 600);
    EXPECT_FLOAT_EQ(app->rotation.zoom, zoom);
    mouse(*app, MessageKind::LeftButtonDown, 610, 10);
    mouse(*app, MessageKind::LeftButtonUp, 610, 10);
    EXPECT_EQ(buttonState(app->panel, ButtonId::Rotary), 2);
    shutDown(*app);
}

// --scale 2: the panel column, the strips and the panel itself twice as large, each panel pixel
// a 2 x 2 square, and a click counts where the button shows.
TEST(View, ScaleTwoDoublesThePanelsAndTheirClickAreas) {
    auto app = startedApp({"--scale", "2"});
    int width = 0, height = 0;
    app->window->clientSize(width, height);
    EXPECT_EQ(height, 700 + 2 * kNameStripHeight);
    EXPECT_EQ(app->viewport.VW, 1000 - 800);
    EXPECT_EQ(app->viewport.VH, 700 - 200);
    const std::vector<std::uint32_t> client = app->window->clientPixels(width, height);
    for (int y = 0; y < 2 * kControlPanelHeight; ++y)
        for (int x = 0; x < 2 * kControlPanelWidth; ++x)
            ASSERT_EQ(client[static_cast<std::size_t>(y) * width + 200 + x],
                      app->panel.bitmap[(y / 2) * kControlPanelWidth + x / 2] & 0x00ffffffu)
                << x << "," << y;
    // "rotary" spans panel pixels 2..85 by 2..20: client 204..170 + 200 by 4..40.
    mouse(*app, MessageKind::LeftButtonDown, 200 + 150, 36);
    mouse(*app, MessageKind::LeftButtonUp, 200 + 150, 36);
    EXPECT_EQ(buttonState(app->panel, ButtonId::Rotary), 1);
    mouse(*app, MessageKind::LeftButtonDown, 200 + 150, 44);  // below it at this scale
    mouse(*app, MessageKind::LeftButtonUp, 200 + 150, 44);
    EXPECT_EQ(buttonState(app->panel, ButtonId::Rotary), 1);
    shutDown(*app);
}

// Esc and the close button quit at once while nothing changed; after a change they ask, a
// cancel (or no answer at all) keeps running, and after a save nothing is asked again.
TEST(View, QuittingAsksOnlyWhileChangesAreUnsaved) {
    TempFolder folder;
    const Message escape{MessageKind::KeyDown, vk::Escape}, close{MessageKind::Close};
    for (const Message& quit : {escape, close}) {
        const MessageKind quits = quit.kind == MessageKind::Close ? MessageKind::Destroy : MessageKind::Quit;
        auto app = startedApp();
        windowProcedure(*app, quit);
        EXPECT_EQ(postedMessage(*app), quits);
        shutDown(*app);

        app = startedApp();
        key(*app, 'D');  // displacement changes the mesh
        ASSERT_TRUE(app->unsavedChanges);
        windowProcedure(*app, quit);  // no answer: as a cancel
        EXPECT_EQ(postedMessage(*app), std::nullopt);
        app->dialogs.queued = {std::nullopt, std::string("quit")};
        windowProcedure(*app, quit);
        EXPECT_EQ(postedMessage(*app), std::nullopt);
        windowProcedure(*app, quit);
        EXPECT_EQ(postedMessage(*app), quits);
        EXPECT_TRUE(app->dialogs.queued.empty());
        shutDown(*app);

        app = startedApp();
        key(*app, 'D');
        ASSERT_TRUE(saveObjectTo(*app, (folder.path / "saved.obj").string()));
        windowProcedure(*app, quit);
        EXPECT_EQ(postedMessage(*app), quits);
        shutDown(*app);
    }
}

// --background shows its colour where no object is drawn, in the window only: the frame buffer
// (which the motion-blur fade goes on from) keeps its black.
TEST(View, BackgroundColourFillsWhereNoObjectIsDrawn) {
    for (const std::uint32_t colour : {0x00000000u, 0x00283c5au}) {
        auto app = startedApp(colour ? std::vector<std::string>{"--background", "40,60,90"} : std::vector<std::string>{});
        mainLoopIteration(*app);
        int width = 0, height = 0;
        const std::vector<std::uint32_t> client = app->window->clientPixels(width, height);
        const std::size_t corner = static_cast<std::size_t>(kNameStripHeight + 2) * width + 2;
        const std::size_t middle = static_cast<std::size_t>(kNameStripHeight + 300) * width + 300;
        EXPECT_EQ(client[corner], colour);
        EXPECT_EQ(app->buffers.frame[2 * app->viewport.VW + 2] & 0x00ffffffu, 0u);
        EXPECT_EQ(client[middle], app->buffers.frame[300 * app->viewport.VW + 300] & 0x00ffffffu);  // the teapot
        EXPECT_NE(client[middle], colour);
        shutDown(*app);
    }
}

// The title names the object that shows: the built-in one while it is current.
TEST(View, TitleNamesTheObjectThatShows) {
    auto app = startedApp();
    mainLoopIteration(*app);
    EXPECT_EQ(app->status.title, std::string("teapot.3ds - ") + kCaption);
    key(*app, vk::F2);  // "hrt"
    mainLoopIteration(*app);
    EXPECT_EQ(app->status.title, std::string("heart - ") + kCaption);
    shutDown(*app);
}

// In "cust" with "edit mesh." on "vert", a drag from a marker moves that vertex (one undo step)
// and leaves the rotation; a drag from elsewhere turns the object.
TEST(View, CustomDragFromAMarkerMovesItAndFromElsewhereTurns) {
    auto app = startedApp();
    key(*app, vk::F12, 3);  // "cust"
    key(*app, 'V');         // "vert"
    mainLoopIteration(*app);
    int markerX = -1, markerY = -1;
    for (int y = 0; y < app->viewport.VH && markerX < 0; ++y)
        for (int x = 0; x < app->viewport.VW && markerX < 0; ++x) {
            EditDrag probe;
            pickElement(probe, app->pick, kEditVertex, x, y, app->mesh);
            if (editDragActive(probe)) markerX = x, markerY = y;
        }
    ASSERT_GE(markerX, 0);
    const std::vector<Vec3> before(app->mesh.vertices.data(), app->mesh.vertices + app->mesh.vertexCount);
    const std::size_t steps = app->history.undo.size();
    const int x = markerX + 1, y = markerY + kNameStripHeight;
    mouse(*app, MessageKind::LeftButtonDown, x, y);
    mouse(*app, MessageKind::MouseMove, x + 20, y + 12);
    mainLoopIteration(*app);  // the marker is drawn where it was dragged
    mouse(*app, MessageKind::LeftButtonUp, x + 20, y + 12);
    EXPECT_EQ(app->input.customRotation[0], 0);
    EXPECT_EQ(app->input.customRotation[1], 0);
    EXPECT_EQ(app->history.undo.size(), steps + 1);
    int moved = 0;
    for (std::uint32_t i = 0; i < app->mesh.vertexCount; ++i)
        moved += app->mesh.vertices[i].x != before[i].x || app->mesh.vertices[i].y != before[i].y;
    EXPECT_GE(moved, 1);

    mouse(*app, MessageKind::LeftButtonDown, 5, 40);  // a corner of the viewport: no marker
    mouse(*app, MessageKind::MouseMove, 45, 40);
    mouse(*app, MessageKind::LeftButtonUp, 45, 40);
    EXPECT_EQ(app->input.customRotation[0], 10);  // 40 / 4
    shutDown(*app);
}

}  // namespace
}  // namespace ostrevan
