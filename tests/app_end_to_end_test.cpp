// The real program driven through the headless backend with scripts, as a user would drive it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "program_run.h"
#include "scene/matrices.h"
#include "scene/object_file.h"
#include "scene/preparation.h"

namespace ostrevan {
namespace {

TEST_F(EndToEnd, HeadlessScriptWritesASnapshotOfTheWholeClientArea) {
    const ProgramRun run = runProgram("--headless --script - " + sample("icosahedron.3ds"),
                               "frames 3\nshot shot.png\nstats\n", folder);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("vertices 12 triangles 20"), std::string::npos) << run.output;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(pngSize(folder / "shot.png", width, height));
    EXPECT_EQ(width, 1280u);
    EXPECT_EQ(height, 1054u);  // the screen plus the 30-row name strip

    const ProgramRun small = runProgram("--headless --screen 1365x600 --script - " + sample("cube.asc"),
                                 "shot small.png\n", folder);
    ASSERT_EQ(small.status, 0) << small.output;
    ASSERT_TRUE(pngSize(folder / "small.png", width, height));
    EXPECT_EQ(width, 1364u);
    EXPECT_EQ(height, 630u);
}

TEST_F(EndToEnd, ExitStatusTellsFailureFromSuccess) {
    struct Case {
        const char* what;
        std::string arguments;
        std::string script;
        int status;
    };
    const Case cases[] = {
        {"bad option", "--headless --frobnicate", "", 2},
        {"bad script line", "--headless --script - " + sample("cube.3ds"), "frames 1\njump 3\n", 2},
        {"bad screen", "--headless --screen 400x768 " + sample("cube.3ds"), "", 2},
        {"missing object", "--headless nothing-here.3ds", "", 1},
        {"not an object", "--headless --script - script.txt", "frames 1\n", 1},
        {"cancelled dialog", "--headless --script -", "dialog cancel\n", 0},
        {"escape quits", "--headless --script - " + sample("cube.3ds"), "key ESCAPE\nframes 100000000\n", 0},
        {"help", "--help", "", 0},
        {"short help", "-h", "", 0},
    };
    for (const Case& c : cases) {
        const ProgramRun run = runProgram(c.arguments, c.script, folder);
        EXPECT_EQ(run.status, c.status) << c.what << ": " << run.output;
    }
    // A bad option is one line, not the whole usage.
    const ProgramRun option = runProgram("--headless --frobnicate", "", folder);
    EXPECT_EQ(option.output, "ostrevan: unknown option '--frobnicate'; see --help\n");
    const ProgramRun bad = runProgram("--headless --script - " + sample("cube.3ds"), "frames 1\njump 3\n", folder);
    EXPECT_NE(bad.output.find("line 2"), std::string::npos) << bad.output;
    const ProgramRun unreadable = runProgram("--headless --script - script.txt", "frames 1\n", folder);
    EXPECT_NE(unreadable.output.find("Not an 3d object file or read error."), std::string::npos)
        << unreadable.output;
}


// A vertex dragged in "edit mesh." "vert" on a stopped view, then "save obj.": the saved file
// holds the frame's positions with exactly that vertex moved by the drag.
TEST_F(EndToEnd, DraggedVertexIsSavedAndReloads) {
    ObjectImage image;
    Mesh mesh;
    std::string reason;
    ASSERT_TRUE(loadObjectImage(std::string(OSTREVAN_SOURCE_DIR) + "/samples/cube.3ds", image, reason));
    ASSERT_TRUE(buildMeshFromImage(image, mesh));
    refreshObject(mesh, 0);
    // The first frame turns the view by one step about y before "run / stop" stops it; two "zoom
    // out" on a 1280 x 1024 screen.
    const SinCos none = angleSinCos(0), one = angleSinCos(1);
    Matrix3 view = buildRotation(none.sin, none.cos, one.sin, one.cos, none.sin, none.cos);
    scaleMatrix(view, 462.0f * 0.8f * 0.8f);
    std::vector<Vec3> expected(mesh.vertexCount);
    transformPoints(mesh.vertices, expected.data(), mesh.vertexCount, view);
    for (Vec3& e : expected) {
        e.x += 440.0f;
        e.y += 462.0f;
    }
    // The press lands on vertex 0's marker: client = viewport pixel + (1, 30).
    const int x = static_cast<int>(std::lrint(expected[0].x)) + 1;
    const int y = static_cast<int>(std::lrint(expected[0].y)) + 30;
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    const std::string to = std::to_string(x + 20) + " " + std::to_string(y + 10);
    const ProgramRun run = runProgram(
        "--headless --script - " + sample("cube.3ds"),
        "key F11\nkey F4 2\nkey V\nframes 2\npress " + at + "\nmove " + to + "\nframes 1\nrelease " +
            to + "\nframes 2\nkey F8\nframes 1\n",
        folder);
    ASSERT_EQ(run.status, 0) << run.output;

    ObjectImage saved;
    Mesh reloaded;
    ASSERT_TRUE(loadObjectImage((folder / "object.3ds").string(), saved, reason));
    ASSERT_TRUE(buildMeshFromImage(saved, reloaded));
    ASSERT_EQ(reloaded.vertexCount, expected.size());
    int moved = 0;
    for (std::uint32_t i = 0; i < reloaded.vertexCount; ++i) {
        const Vec3 p = reloaded.vertices[i], e = expected[i];
        if (p.x == e.x && p.y == e.y && p.z == e.z) continue;
        ++moved;
        EXPECT_NEAR(p.x - e.x, 20.0f, 0.01f) << i;
        EXPECT_NEAR(p.y - e.y, 10.0f, 0.01f) << i;
        EXPECT_NEAR(p.z, e.z, 0.01f) << i;
    }
    EXPECT_EQ(moved, 1);
    EXPECT_TRUE(fs::exists(folder / "object.asc"));
}

}  // namespace
}  // namespace ostrevan
