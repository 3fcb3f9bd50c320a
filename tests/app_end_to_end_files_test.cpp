// Files entering and leaving the running program: O, a dropped file, S, `save`, --texture.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "image_files.h"
#include "platform/isolated.h"
#include "mesh_files.h"
#include "program_run.h"
#include "scene/object_file.h"

namespace ostrevan {
namespace {

void writeFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The "vertices V triangles T" lines of a run, in order.
std::vector<std::string> statsLines(const std::string& output) {
    std::vector<std::string> stats;
    for (const std::string& line : linesOf(output))
        if (line.rfind("vertices ", 0) == 0) stats.push_back(line);
    return stats;
}

void expectOpensAsTheBox(const fs::path& path) {
    ObjectImage image;
    Mesh mesh;
    std::string reason;
    ASSERT_TRUE(openObject(path.string(), image, mesh, reason)) << path << ": " << reason;
    EXPECT_EQ(mesh.vertexCount, 8u) << path;
    EXPECT_EQ(mesh.triangleCount, 12u) << path;
}

bool beforeInXyz(const Vec3& a, const Vec3& b) { return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z; }

// The positions a saved file holds, as the file gives them (before any up-axis turn), sorted.
std::vector<Vec3> savedPositions(const fs::path& path) {
    ObjectImage image;
    std::string reason;
    EXPECT_TRUE(loadObjectImage(path.string(), image, reason)) << path << ": " << reason;
    std::vector<Vec3> positions(image.imported.vertices.begin(), image.imported.vertices.end());
    Mesh mesh;
    if (image.kind != kObjectKindImported && buildMeshFromImage(image, mesh)) {
        positions.assign(mesh.vertices.data(), mesh.vertices + mesh.vertexCount);
    }
    std::ranges::sort(positions, beforeInXyz);
    return positions;
}

// S and `save` write the object in the coordinates and units of its file, whatever the zoom,
// orbit, angle and window size: a round trip through each format gives the box's 24 corners (one
// per face and corner: its hard edges) where they were, within float rounding; .3ds and .asc
// files hold them turned from +Y up to their own axes (y and z negated). A subdivision carries
// over: more vertices, the same extent.
TEST_F(EndToEnd, SavedFilesHoldTheObjectInItsOwnCoordinates) {
    writeFile(folder / "box.obj", mesh_files::boxObjWithFaceNormals());
    const char* formats[] = {"obj", "stl", "ply", "gltf", "glb", "dae", "3ds", "asc"};
    std::string script = "frames 2\nkey F3 3\nmpress 300 300\nmove 350 330\nmrelease 350 330\nresize 900 700\nframes 3\n";
    for (const char* format : formats) script += std::string("save out.") + format + "\n";
    script += "key T\nframes 1\nstats\nsave subdivided.obj\n";
    const ProgramRun run = runProgram("--headless --script - box.obj", script, folder);
    ASSERT_EQ(run.status, 0) << run.output;

    const std::vector<Vec3> original = savedPositions(folder / "box.obj");
    ASSERT_EQ(original.size(), 24u);
    for (const char* format : formats) {
        const bool own = std::string(format) == "3ds" || std::string(format) == "asc";
        std::vector<Vec3> expected = original;
        if (own)
            for (Vec3& p : expected) p = {p.x, -p.y + 0.0f, -p.z + 0.0f};
        std::ranges::sort(expected, beforeInXyz);
        const std::vector<Vec3> saved = savedPositions(folder / (std::string("out.") + format));
        ASSERT_EQ(saved.size(), expected.size()) << format;
        for (std::size_t i = 0; i < saved.size(); ++i) {
            EXPECT_NEAR(saved[i].x, expected[i].x, 1e-5f) << format << " corner " << i;
            EXPECT_NEAR(saved[i].y, expected[i].y, 1e-5f) << format << " corner " << i;
            EXPECT_NEAR(saved[i].z, expected[i].z, 1e-5f) << format << " corner " << i;
        }
    }
    const std::vector<std::string> stats = statsLines(run.output);
    ASSERT_EQ(stats.size(), 1u) << run.output;
    const std::vector<Vec3> subdivided = savedPositions(folder / "subdivided.obj");
    EXPECT_EQ(stats[0].rfind("vertices " + std::to_string(subdivided.size()) + " ", 0), 0u) << stats[0];
    EXPECT_GT(subdivided.size(), 24u);
    const auto [low, high] = std::ranges::minmax(subdivided, {}, [](const Vec3& p) { return p.x + 10 * p.y + 100 * p.z; });
    EXPECT_NEAR(low.x + 10 * low.y + 100 * low.z, 0.0f, 1e-4f);
    EXPECT_NEAR(high.x + 10 * high.y + 100 * high.z, 2 + 40 + 600, 1e-3f);
}

// A file whose import would take more memory than --import-memory allows (an OFF header that
// promises 200 million vertices) is refused by that limit, named as such, and the object stays.
TEST_F(EndToEnd, AnImportNeedingMoreThanItsMemoryIsRefusedAndTheObjectStays) {
    if (!isolatedMemoryLimitWorks()) GTEST_SKIP() << "sanitizer build: no address-space limit";
    writeFile(folder / "hungry.off", "OFF\n200000000 200000000 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
    const ProgramRun run = runProgram("--headless --import-memory 64 --script - " + sample("cube.3ds"),
                                      "drop hungry.off\nframes 1\nstats\n", folder);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("hungry.off: the importer needed more than 64 MiB"), std::string::npos) << run.output;
    EXPECT_EQ(statsLines(run.output), std::vector<std::string>{"vertices 8 triangles 12"}) << run.output;
}

TEST_F(EndToEnd, DropOAndSReplaceAndWriteTheObject) {
    writeFile(folder / "box.obj", mesh_files::boxObj());
    writeFile(folder / "box.stl", mesh_files::boxStlBinary());
    const ProgramRun run = runProgram(
        "--headless --script - " + sample("icosahedron.3ds"),
        "frames 1\nstats\n"
        "drop box.obj\nframes 1\nstats\nstatus\n"
        "key F2\nframes 1\nstats\n"                      // "cur object" steps to "hrt"
        "dialog box.stl\nkey O\nframes 1\nstats\nstatus\n"  // back to "file", the new file
        "key F2\nframes 1\nstats\n"                      // so F2 steps to "hrt" again
        "key F2 5\nframes 1\nstats\n"                    // and round to "file": the last file opened
        "save out.glb\ndialog saved.PLY\nkey S\nframes 1\nstatus\n",
        folder);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> expected{"vertices 12 triangles 20", "vertices 8 triangles 12",
                                            "vertices 76 triangles 108", "vertices 8 triangles 12",
                                            "vertices 76 triangles 108", "vertices 8 triangles 12"};
    EXPECT_EQ(statsLines(run.output), expected) << run.output;
    EXPECT_NE(run.output.find("box.obj, up +Y | 8 vertices"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("box.stl, up +Y | 8 vertices"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("saved saved.PLY"), std::string::npos) << run.output;
    expectOpensAsTheBox(folder / "out.glb");
    expectOpensAsTheBox(folder / "saved.PLY");
}

// Undoing an open brings back the file before it as the "file" object, and redoing it the opened
// one: stepping "cur object" round to "file" afterwards rebuilds the file the strip names.
TEST_F(EndToEnd, UndoAndRedoOfAnOpenKeepTheFileObject) {
    writeFile(folder / "box.obj", mesh_files::boxObj());
    const ProgramRun run = runProgram("--headless --script - " + sample("icosahedron.3ds"),
                                      "drop box.obj\nframes 1\nkey CTRL+Z\nframes 1\nkey F2 6\nframes 1\nstats\nstatus\n"
                                      "drop box.obj\nframes 1\nkey CTRL+Z\nkey CTRL+Y\nframes 1\nkey F2 6\nframes 1\n"
                                      "stats\nstatus\n",
                                      folder);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = linesOf(run.output);
    ASSERT_EQ(lines.size(), 4u) << run.output;
    EXPECT_EQ(lines[0], "vertices 12 triangles 20");
    EXPECT_NE(lines[1].find("| icosahedron.3ds | 12 vertices, 20 triangles"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2], "vertices 8 triangles 12");
    EXPECT_NE(lines[3].find("| box.obj, up +Y | 8 vertices, 12 triangles"), std::string::npos) << lines[3];
}

// A file name is outside text: its control bytes reach the terminal escaped, in a message (an
// escape sequence there would steer the terminal) and in `status` (one line, a line break
// included).
TEST_F(EndToEnd, FileNamesWithControlBytesReachTheTerminalEscaped) {
    writeFile(folder / "two\nlines.obj", mesh_files::boxObj());
    const ProgramRun run = runProgram("--headless --script - 'two\nlines.obj'",
                                      "frames 1\nstatus\ndrop gone\x1b]0;owned\x07.obj\nframes 1\n", folder);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\x07'), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("gone\\x1b]0;owned\\x07.obj: not found"), std::string::npos) << run.output;
    const std::vector<std::string> lines = linesOf(run.output);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("| two\\x0alines.obj, up +Y | 8 vertices, 12 triangles"), std::string::npos) << lines[0];
}

// A vertex grabbed on one object belongs to it: when a key changes the object while the button
// is held (F2 to the heart, O to another file), the drag ends and the new object keeps every
// vertex where it was; the one undo step is the change itself.
TEST_F(EndToEnd, ChangingTheObjectDuringAMeshDragEndsTheDrag) {
    writeFile(folder / "box.obj", mesh_files::boxObj());
    // (428, 204) is a vertex marker of the stopped icosahedron, (397, 211) one of the heart's,
    // (277, 799) one of the box's.
    const std::string grab = "key F11\nframes 1\nkey V\nframes 2\npress 428 204\nmove 430 206\nframes 1\n";
    const auto drop = [](const std::string& at) {
        return "frames 2\nmove " + at + "\nframes 1\nrelease " + at + "\nframes 1\n";
    };
    const ProgramRun still = runProgram("--headless --script - " + sample("icosahedron.3ds"),
                                        "key F11\nframes 1\nkey V\nframes 2\nkey F2\nframes 2\nsave still.asc\n"
                                        "dialog box.obj\nkey O\nframes 2\nsave still-box.asc\n",
                                        folder);
    const ProgramRun dragged = runProgram("--headless --script - " + sample("icosahedron.3ds"),
                                          grab + "key F2\n" + drop("397 211") +
                                              "save dragged.asc\nkey CTRL+Z\nframes 1\nstatus\n",
                                          folder);
    const ProgramRun opened = runProgram("--headless --script - " + sample("icosahedron.3ds"),
                                         grab + "dialog box.obj\nkey O\n" + drop("277 799") + "save dragged-box.asc\n",
                                         folder);
    ASSERT_EQ(still.status, 0) << still.output;
    ASSERT_EQ(dragged.status, 0) << dragged.output;
    ASSERT_EQ(opened.status, 0) << opened.output;
    const auto text = [&](const char* name) {
        std::ifstream file(folder / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    EXPECT_FALSE(text("still.asc").empty());
    EXPECT_TRUE(text("dragged.asc") == text("still.asc")) << "a vertex of the heart moved";
    EXPECT_FALSE(text("still-box.asc").empty());
    EXPECT_TRUE(text("dragged-box.asc") == text("still-box.asc")) << "a vertex of the box moved";
    EXPECT_NE(dragged.output.find("icosahedron.3ds | 12 vertices, 20 triangles | idle | undone: object change"),
              std::string::npos)
        << dragged.output;
}

TEST_F(EndToEnd, BadFilesKeepTheObjectAndSayWhy) {
    writeFile(folder / "lines.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2 3\n");
    writeFile(folder / "broken.png", "\x89PNG\r\n\x1a\n and nothing more");
    const ProgramRun run = runProgram("--headless --script - " + sample("cube.3ds"),
                                      "drop missing.obj\nframes 1\ndrop lines.obj\nframes 1\n"
                                      "drop broken.png\nframes 1\nstats\n",
                                      folder);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(statsLines(run.output), std::vector<std::string>{"vertices 8 triangles 12"}) << run.output;
    for (const std::string& told : {std::string("Not an 3d object file or read error.\nmissing.obj: not found"),
                                    std::string("Not an 3d object file or read error.\nlines.obj: no triangles"),
                                    std::string("Not an RAW 512X512 file or read error.\nbroken.png: not a readable PNG")})
        EXPECT_NE(run.output.find(told), std::string::npos) << told << "\n" << run.output;

    // At start a bad file still ends the run with status 1, saying why.
    const ProgramRun start = runProgram("--headless lines.obj", "", folder);
    EXPECT_EQ(start.status, 1) << start.output;
    EXPECT_NE(start.output.find("lines.obj: no triangles"), std::string::npos) << start.output;
    // A scripted save that cannot be written fails the run, names the system's reason and says
    // when an old file stays.
    std::ofstream(folder / "kept.obj") << "old";
    fs::permissions(folder / "kept.obj", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const ProgramRun save = runProgram("--headless --script - " + sample("cube.3ds"),
                                       "frames 1\nsave no/folder.obj\nsave box.nope\nsave kept.obj\n", folder);
    EXPECT_EQ(save.status, 1) << save.output;
    for (const char* told : {"could not save no/folder.obj: No such file or directory\n",
                             "could not save box.nope: no writer for .nope files\n",
                             "could not save kept.obj: Permission denied; the old file is kept\n"})
        EXPECT_NE(save.output.find(told), std::string::npos) << told << save.output;
}

// The texture mapping model (5) on a stopped cube shows the texture's colour.
std::size_t bluePixels(const fs::path& shot) {
    unsigned width = 0, height = 0;
    std::size_t count = 0;
    for (std::uint32_t p : readPng(shot, width, height))
        if ((p & 0xff) > 200 && (p >> 8 & 0xff) < 60 && (p >> 16 & 0xff) < 60) ++count;
    return count;
}

TEST_F(EndToEnd, AnImageGivenOrDroppedBecomesTheTexture) {
    using namespace image_files;
    ASSERT_TRUE(saveImage((folder / "blue.png").string(), Written::Png, 7, 5,
                          [](int, int) { return Rgb{10, 20, 250}; }));
    const std::string look = "key F11\nkey SPACE 6\nframes 2\n";
    const ProgramRun plain = runProgram("--headless --script - " + sample("cube.3ds"), look + "shot plain.png\n", folder);
    const ProgramRun given = runProgram("--headless --texture blue.png --script - " + sample("cube.3ds"),
                                        look + "shot given.png\n", folder);
    const ProgramRun dropped = runProgram("--headless --script - " + sample("cube.3ds"),
                                          "drop blue.png\n" + look + "shot dropped.png\nstatus\n", folder);
    ASSERT_EQ(plain.status, 0) << plain.output;
    ASSERT_EQ(given.status, 0) << given.output;
    ASSERT_EQ(dropped.status, 0) << dropped.output;
    EXPECT_EQ(bluePixels(folder / "plain.png"), 0u);
    EXPECT_GT(bluePixels(folder / "given.png"), 10000u);
    EXPECT_EQ(bluePixels(folder / "dropped.png"), bluePixels(folder / "given.png"));
    EXPECT_NE(dropped.output.find("texture loaded from blue.png"), std::string::npos) << dropped.output;

    const ProgramRun bad = runProgram("--headless --texture missing.png " + sample("cube.3ds"), "", folder);
    EXPECT_EQ(bad.status, 1) << bad.output;
    EXPECT_NE(bad.output.find("missing.png: not found"), std::string::npos) << bad.output;
}

TEST_F(EndToEnd, FormatsAndHelpListWhatOpensAndSaves) {
    for (const char* option : {"--formats", "--help"}) {
        const ProgramRun run = runProgram(option, "", folder);
        EXPECT_EQ(run.status, 0) << option;
        for (const char* name : {" obj ", " stl ", " ply ", " off ", " gltf ", " glb ", " dae ", " fbx ", " 3mf ",
                                 " 3ds ", " asc ", " png ", " jpg "})
            EXPECT_NE(run.output.find(name), std::string::npos) << option << " lacks" << name << "\n" << run.output;
    }
}

}  // namespace
}  // namespace ostrevan
