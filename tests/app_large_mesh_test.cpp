// The real program on generated objects past 16 bits: opened, drawn under every shading model,
// saved in both formats and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/files.h"
#include "program_run.h"
#include "scene/object_file.h"
#include "scene_chunks.h"

namespace ostrevan {
namespace {

struct LoadedMesh {
    Mesh mesh;
    bool loaded = false;
    explicit LoadedMesh(const fs::path& path) {
        ObjectImage image;
        std::string reason;
        loaded = openObject(path.string(), image, mesh, reason);
    }
};

TEST_F(EndToEnd, LargeMeshesOpenDrawSaveAndReload) {
    struct Case {
        const char* name;
        int stacks, slices, bands;
        std::uint32_t vertices, triangles;  // bands of (rows + 1) x (slices + 1) vertices
    };
    const Case cases[] = {{"just above 65535 vertices", 256, 255, 2, 66048, 130560},
                          {"a million triangles", 512, 1024, 17, 529 * 1025, 1048576}};
    // Each key press is handled after one frame of the model it left: one frame of each shading
    // model, back to model 15, a snapshot, then "save obj.".
    std::string script = "stats\n";
    for (int model = 0; model < 16; ++model) script += "key SPACE\n";
    script += "frames 1\nshot shot.png\nkey F8\nframes 1\n";
    for (const Case& c : cases) {
        const chunks::Bytes sphere = chunks::sphereFile(c.stacks, c.slices, c.bands);
        ASSERT_TRUE(writeWholeFile((folder / "sphere.3ds").string(), sphere.data(), sphere.size()));
        const ProgramRun run = runProgram("--headless --screen 800x600 --script - sphere.3ds", script, folder);
        ASSERT_EQ(run.status, 0) << c.name << ": " << run.output;
        const std::string counts = "vertices " + std::to_string(c.vertices) + " triangles " + std::to_string(c.triangles);
        EXPECT_NE(run.output.find(counts), std::string::npos) << c.name << ": " << run.output;
        // The sphere covers the viewport centre (viewport pixel (200, 250) is client (201, 280)).
        unsigned width = 0, height = 0;
        const std::vector<std::uint32_t> shot = readPng(folder / "shot.png", width, height);
        ASSERT_EQ(shot.size(), 800u * 630) << c.name;
        EXPECT_NE(shot[280 * 800 + 201], 0u) << c.name;

        const LoadedMesh asc(folder / kAscFileName), threeDs(folder / k3dsFileName);
        ASSERT_TRUE(asc.loaded && threeDs.loaded) << c.name;
        EXPECT_EQ(asc.mesh.vertexCount, c.vertices) << c.name;
        EXPECT_EQ(asc.mesh.triangleCount, c.triangles) << c.name;
        // The 3DS file repeats the vertices that objects share; its triangles are the same ones.
        EXPECT_GE(threeDs.mesh.vertexCount, c.vertices) << c.name;
        ASSERT_EQ(threeDs.mesh.triangleCount, c.triangles) << c.name;
        std::uint32_t differing = 0;
        for (std::uint32_t t = 0; t < c.triangles; ++t)
            for (int k = 0; k < 3; ++k) {
                // "object.asc" truncates to six decimals and reads back rounded to float.
                const Vec3 a = asc.mesh.vertices[asc.mesh.triangles[t].v[k]];
                const Vec3 b = threeDs.mesh.vertices[threeDs.mesh.triangles[t].v[k]];
                if (!(std::fabs(a.x - b.x) <= 1e-4f && std::fabs(a.y - b.y) <= 1e-4f && std::fabs(a.z - b.z) <= 1e-4f))
                    ++differing;
            }
        EXPECT_EQ(differing, 0u) << c.name;
    }
}

}  // namespace
}  // namespace ostrevan
