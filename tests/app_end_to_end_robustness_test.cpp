// The real program against hostile inputs and targets: special files, page-boundary arrays.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "mesh_fixture.h"
#include "program_run.h"
#include "scene/object_file.h"

namespace ostrevan {
namespace {

bool isPng(const fs::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const bool ok = png_image_begin_read_from_file(&image, path.c_str()) != 0;
    png_image_free(&image);
    return ok;
}

// 1024 vertices: their 12-byte arrays end exactly on a page boundary, so a 16-byte load of the
// last element reaches into the next page, which guard pages make inaccessible.
TEST_F(EndToEnd, PageSizedArraysSurviveEveryModelUnderGuardPages) {
    std::vector<Vec3> vertices;
    for (int i = 0; i < 1024; ++i)
        vertices.push_back({static_cast<float>(i % 32), static_cast<float>(i / 32),
                            static_cast<float>((i % 32) * (i / 32) % 7)});
    std::vector<Triangle> triangles;
    for (int cell = 0; triangles.size() < 1024; ++cell) {
        const std::uint32_t k = static_cast<std::uint32_t>(cell / 31 * 32 + cell % 31);
        triangles.push_back({{k, k + 32, k + 1}});
        triangles.push_back({{k + 1, k + 32, k + 33}});
    }
    TestMesh grid(vertices, triangles);
    std::copy(vertices.begin(), vertices.end(), grid.mesh.screenVertices.data());
    ASSERT_TRUE(saveObjectFiles(grid.mesh, folder.string()).threeDsWritten);

    // Every shading model, then subdivision, displacement and a Bezier model.
    std::string script;
    for (int model = 0; model < 16; ++model) script += "key SPACE\nframes 2\n";
    script += "key T\nframes 2\nkey D\nframes 2\nkey B 3\nframes 2\nstats\n";
    const ProgramRun run = runProgram("--headless --script - object.3ds", script, folder, "OSTREVAN_GUARD_PAGES=1");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("vertices"), std::string::npos) << run.output;
}

// A FIFO never blocks the program: neither as the object file nor as a chosen texture.
TEST_F(EndToEnd, FifosAreRefusedWithoutWaiting) {
    ASSERT_EQ(mkfifo((folder / "pipe.3ds").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((folder / "pipe.raw").c_str(), 0600), 0);
    const ProgramRun object = runProgram("--headless --script - pipe.3ds", "frames 1\n", folder, "timeout 20");
    EXPECT_EQ(object.status, 1) << object.output;
    EXPECT_NE(object.output.find("Not an 3d object file or read error."), std::string::npos) << object.output;

    const ProgramRun texture = runProgram("--headless --script - " + sample("cube.3ds"),
                                          "dialog pipe.raw\nkey X\nframes 1\n", folder, "timeout 20");
    EXPECT_EQ(texture.status, 0) << texture.output;
    EXPECT_NE(texture.output.find("Not an RAW 512X512 file or read error."), std::string::npos) << texture.output;
}

// A snapshot never replaces a special file, and through a symlink it replaces the file the link
// names while the link stays.
TEST_F(EndToEnd, SnapshotsKeepFifosAndFollowSymlinks) {
    ASSERT_EQ(mkfifo((folder / "fifo.png").c_str(), 0600), 0);
    std::ofstream(folder / "real.png") << "old";
    fs::create_symlink("real.png", folder / "link.png");
    const ProgramRun run = runProgram("--headless --script - " + sample("cube.3ds"),
                                      "frames 1\nshot fifo.png\nshot link.png\n", folder, "timeout 20");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("fifo.png"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder / "fifo.png")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "link.png")));
    EXPECT_TRUE(isPng(folder / "real.png"));
}

// Headless, the object comes from the command line or from dialog lines at the top of the
// script, which answer the start-up dialog; without either the run stops at once.
TEST_F(EndToEnd, HeadlessRunsNeedAnObjectFile) {
    for (const char* script : {"", "frames 1\ndialog cancel\n"}) {
        const ProgramRun run = runProgram("--headless --script -", script, folder);
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find("an object file is needed"), std::string::npos) << run.output;
    }
    EXPECT_EQ(runProgram("--headless", "", folder).status, 2);
    const std::string cube = std::string(OSTREVAN_SOURCE_DIR) + "/samples/cube.3ds";
    const ProgramRun answered = runProgram("--headless --script -", "dialog " + cube + "\nframes 1\nstats\n", folder);
    EXPECT_EQ(answered.status, 0) << answered.output;
    EXPECT_NE(answered.output.find("vertices 8 triangles 12"), std::string::npos) << answered.output;
}

// A screen outside the layout's limits is a bad option: the limits are named and the run ends
// with status 2 before any window opens.
TEST_F(EndToEnd, ScreensOutsideTheLimitsAreBadOptions) {
    for (const char* size : {"100x100", "99999x99999", "40000x1000", "1000x32738"}) {
        const ProgramRun run = runProgram(std::string("--screen ") + size + " " + sample("cube.3ds"), "", folder);
        EXPECT_EQ(run.status, 2) << size << ": " << run.output;
        EXPECT_NE(run.output.find("at least 408 by 108 pixels (and at most 32767 by 32737)"), std::string::npos)
            << size << ": " << run.output;
    }
    // At a larger scale the panels take more room: the limits named are that scale's, and the
    // line ends as every bad option's does.
    const struct {
        const char* options;
        const char* limits;
    } scaled[] = {{"--scale 2 --screen 700x300", "at least 808 by 208 pixels (and at most 32767 by 32707) at --scale 2"},
                  {"--scale 4 --screen 2000x32737", "at least 1608 by 408 pixels (and at most 32767 by 32647) at --scale 4"}};
    for (const auto& c : scaled) {
        const ProgramRun run = runProgram(std::string("--headless ") + c.options + " " + sample("cube.3ds"), "", folder);
        EXPECT_EQ(run.status, 2) << c.options << ": " << run.output;
        EXPECT_NE(run.output.find(c.limits), std::string::npos) << c.options << ": " << run.output;
        EXPECT_NE(run.output.find("see --help"), std::string::npos) << c.options << ": " << run.output;
    }
}

}  // namespace
}  // namespace ostrevan
