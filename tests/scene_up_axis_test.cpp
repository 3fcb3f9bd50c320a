// The up axis: the six turns, and imported files standing with their up axis up the screen.
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "mesh_files.h"
#include "scene/object_file.h"
#include "scene/up_axis.h"
#include "temp_folder.h"

namespace ostrevan {
namespace {

bool same(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Each axis turns to screen up (model -y), the turns are rotations (x cross y gives z, no
// mirroring) and unturnUp undoes them.
TEST(UpAxis, EachAxisTurnsUpTheScreenWithoutMirroring) {
    const Vec3 axes[kUpAxisCount] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int up = 0; up < kUpAxisCount; ++up) {
        EXPECT_TRUE(same(turnUp(axes[up], up), {0, -1, 0})) << upAxisName(up);
        const Vec3 x = turnUp({1, 0, 0}, up), y = turnUp({0, 1, 0}, up), z = turnUp({0, 0, 1}, up);
        EXPECT_TRUE(same({x.y * y.z - x.z * y.y, x.z * y.x - x.x * y.z, x.x * y.y - x.y * y.x}, z)) << upAxisName(up);
        const Vec3 p{1.5f, -2.25f, 3.125f};
        EXPECT_TRUE(same(unturnUp(turnUp(p, up), up), p)) << upAxisName(up);
        EXPECT_EQ(parseUpAxis(upAxisName(up)), up);
    }
    EXPECT_TRUE(same(turnUp({0, 0, 1}, kUpPlusY), {0, 0, -1}));  // a Y-up file's front faces the viewer
    EXPECT_EQ(parseUpAxis("+z"), kUpPlusZ);
    EXPECT_EQ(parseUpAxis("Z"), std::nullopt);
    EXPECT_EQ(parseUpAxis("+W"), std::nullopt);
    EXPECT_EQ(nextUpAxis(kUpMinusZ), kUpPlusX);
}

// A COLLADA file whose up axis is +Z, the tip at +z: the library turns it to Y-up itself.
std::string tipTriangleColladaZUp() {
    return "<?xml version=\"1.0\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
           "<asset><up_axis>Z_UP</up_axis></asset><library_geometries><geometry id=\"g\"><mesh>"
           "<source id=\"p\"><float_array id=\"pa\" count=\"9\">0 0 0 1 0 0 0.5 0 2</float_array>"
           "<technique_common><accessor source=\"#pa\" count=\"3\" stride=\"3\"><param name=\"X\" type=\"float\"/>"
           "<param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/></accessor></technique_common>"
           "</source><vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>"
           "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p></triangles>"
           "</mesh></geometry></library_geometries><library_visual_scenes><visual_scene id=\"s\"><node id=\"n\">"
           "<instance_geometry url=\"#g\"/></node></visual_scene></library_visual_scenes>"
           "<scene><instance_visual_scene url=\"#s\"/></scene></COLLADA>\n";
}

// An FBX file that names +Z its up axis, the tip at +z: the library writes the triangle (its
// FBX writer always says +Y), and the up axis is then set to 2 (z) in the text.
std::string tipTriangleFbxZUp() {
    const std::string obj = "v 0 0 0\nv 1 0 0\nv 0.5 0 2\nf 1 2 3\n";
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFileFromMemory(obj.data(), obj.size(), 0, "obj");
    if (scene == nullptr) return {};
    Assimp::Exporter exporter;
    const aiExportDataBlob* blob = exporter.ExportToBlob(scene, "fbxa");
    if (blob == nullptr) return {};
    std::string text(static_cast<const char*>(blob->data), blob->size);
    const std::string yUp = "P: \"UpAxis\", \"int\", \"Integer\", \"\", 1";
    const std::size_t at = text.find(yUp);
    if (at == std::string::npos) return {};
    text[at + yUp.size() - 1] = '2';
    return text;
}

// The triangle's tip is up the screen when one corner lies above (smaller model y than) the two
// of its base, which lie level; down when it lies below them. The FBX file's own up axis (+Z)
// comes from the scene's metadata.
TEST(UpAxis, ImportedFilesStandTipUpAndTipDownUnderTheOppositeAxis) {
    TempFolder folder;
    // Each file, its own up axis, and the axis that turns its tip down when --up names it.
    const struct {
        const char* name;
        std::string bytes;
        int up, down;
    } cases[] = {{"tip.obj", mesh_files::tipTriangle("obj"), kUpPlusY, kUpMinusY},
                 {"tip.stl", mesh_files::tipTriangle("stl"), kUpPlusY, kUpMinusY},
                 {"tip.ply", mesh_files::tipTriangle("ply"), kUpPlusY, kUpMinusY},
                 {"tip.gltf", mesh_files::tipTriangle("gltf"), kUpPlusY, kUpMinusY},
                 {"tip.dae", tipTriangleColladaZUp(), kUpPlusY, kUpMinusY},
                 {"tip.fbx", tipTriangleFbxZUp(), kUpPlusZ, kUpMinusZ}};
    for (const auto& c : cases) {
        ASSERT_FALSE(c.bytes.empty()) << c.name;
        const std::string path = folder.write(c.name, c.bytes);
        for (const std::optional<int> up : {std::optional<int>{}, std::optional<int>{c.down}}) {
            ObjectImage image;
            Mesh mesh;
            std::string reason;
            ASSERT_TRUE(openObject(path, image, mesh, reason, up)) << c.name << ": " << reason;
            ASSERT_EQ(mesh.vertexCount, 3u) << c.name;
            float y[3] = {mesh.vertices[0].y, mesh.vertices[1].y, mesh.vertices[2].y};
            std::sort(y, y + 3);
            if (up) {
                EXPECT_EQ(y[0], y[1]) << c.name << " under " << upAxisName(c.down);
                EXPECT_LT(y[1], y[2]) << c.name << " under " << upAxisName(c.down);
            } else {
                EXPECT_LT(y[0], y[1]) << c.name;
                EXPECT_EQ(y[1], y[2]) << c.name;
                EXPECT_EQ(mesh.placement.up, c.up) << c.name;
            }
        }
    }
}

}  // namespace
}  // namespace ostrevan
