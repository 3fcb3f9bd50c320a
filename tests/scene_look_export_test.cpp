// Saving keeps the look where the format holds it: materials and their images through OBJ (with
// its library and images beside it), glTF, GLB and COLLADA; vertex colours through PLY.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mesh_fixture.h"
#include "scene/object_file.h"
#include "scene/placement.h"
#include "temp_folder.h"

namespace ostrevan {
namespace {

// A square of two triangles: a red one, and a white one under a 2 x 2 image.
struct LookedSquare : TestMesh {
    MeshLook look;
    LookedSquare() : TestMesh({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, {{{0, 1, 2}}, {{0, 2, 3}}}) {
        for (std::uint32_t i = 0; i < 4; ++i) mesh.screenVertices[i] = mesh.vertices[i];
        auto image = std::make_shared<LookImage>();
        image->widthLog2 = image->heightLog2 = 1;
        image->texels = {0x00ff0000u, 0x0000ff00u, 0x000000ffu, 0x00ffffffu};
        look.images = {image};
        look.materials = {Material{1, 0, 0, -1}, Material{1, 1, 1, 0}};
        look.triangleMaterials = {0, 1};
        look.vertexUVs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        look.vertexColours = {0x00102030u, 0x00405060u, 0x00708090u, 0x00a0b0c0u};
    }
};

// Each triangle's material as (red, green, blue, the image's texels or none), sorted.
std::vector<std::pair<std::vector<float>, std::vector<std::uint32_t>>> triangleLooks(const Mesh& mesh,
                                                                                    const MeshLook& look) {
    std::vector<std::pair<std::vector<float>, std::vector<std::uint32_t>>> out;
    for (std::uint32_t t = 0; t < mesh.triangleCount; ++t) {
        const Material& m = triangleMaterial(look, t);
        out.push_back({{m.red, m.green, m.blue}, m.image >= 0 ? look.images[m.image]->texels : std::vector<std::uint32_t>{}});
    }
    std::ranges::sort(out);
    return out;
}

TEST(LookExport, MaterialsAndImagesSurviveARoundTrip) {
    const LookedSquare square;
    const TempFolder folder;
    for (const char* name : {"square.obj", "square.gltf", "square.glb", "square.dae"}) {
        const std::string path = (folder.path / name).string();
        std::string reason;
        ASSERT_TRUE(saveObjectAs(square.mesh, square.look, path, reason)) << name << ": " << reason;
        ObjectImage image;
        TestMesh opened;
        ASSERT_TRUE(openObject(path, image, opened.mesh, reason)) << name << ": " << reason;
        EXPECT_EQ(image.imported.notice, "") << name;
        const MeshLook look = lookOfImage(image);
        EXPECT_EQ(triangleLooks(opened.mesh, look), triangleLooks(square.mesh, square.look)) << name;
        EXPECT_TRUE(lookHasOwnColours(look)) << name;
    }
    EXPECT_TRUE(std::filesystem::exists(folder.path / "square.mtl"));
    EXPECT_TRUE(std::filesystem::exists(folder.path / "square_0.png"));
}

TEST(LookExport, VertexColoursSurviveAPlyRoundTrip) {
    const LookedSquare square;
    const TempFolder folder;
    const std::string path = (folder.path / "square.ply").string();
    std::string reason;
    ASSERT_TRUE(saveObjectAs(square.mesh, square.look, path, reason)) << reason;
    ObjectImage image;
    TestMesh opened;
    ASSERT_TRUE(openObject(path, image, opened.mesh, reason)) << reason;
    const MeshLook look = lookOfImage(image);
    ASSERT_EQ(look.vertexColours.size(), 4u);
    // The file keeps the vertex order, so the colours line up with the positions it was given.
    std::vector<Vec3> positions, normals;
    savedCoordinates(square.mesh, kImportedUp, positions, normals);
    ASSERT_EQ(image.imported.vertices.size(), 4u);
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(image.imported.vertices[i].x, positions[i].x) << i;
        EXPECT_EQ(image.imported.vertices[i].y, positions[i].y) << i;
    }
    EXPECT_EQ(look.vertexColours, square.look.vertexColours);
    EXPECT_EQ(look.vertexUVs, square.look.vertexUVs);
}

}  // namespace
}  // namespace ostrevan
