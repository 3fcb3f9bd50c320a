// The up axis: the six turns, and imported files standing with their up axis up the screen.
#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

// A zip archive of the given files, stored without compression, as a 3MF package is one.
std::string storedZip(const std::vector<std::pair<std::string, std::string>>& files) {
    const auto crc32 = [](const std::string& bytes) {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (const unsigned char b : bytes) {
            crc ^= b;
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    const auto put = [](std::string& out, std::uint32_t value, int bytes) {
        for (int k = 0; k < bytes; ++k) out += static_cast<char>((value >> (8 * k)) & 0xFF);
    };
    std::string zip, directory;
    for (const auto& [name, bytes] : files) {
        const std::uint32_t offset = static_cast<std::uint32_t>(zip.size()), crc = crc32(bytes),
                            size = static_cast<std::uint32_t>(bytes.size());
        std::string common;  // version 20, no flags, stored, no time, crc, sizes, name length, no extra
        put(common, 20, 2), put(common, 0, 2), put(common, 0, 2), put(common, 0, 4), put(common, crc, 4);
        put(common, size, 4), put(common, size, 4), put(common, static_cast<std::uint32_t>(name.size()), 2);
        put(common, 0, 2);
        put(zip, 0x04034B50u, 4), zip += common + name + bytes;
        put(directory, 0x02014B50u, 4), put(directory, 20, 2), directory += common;
        put(directory, 0, 2), put(directory, 0, 2), put(directory, 0, 2), put(directory, 0, 4);
        put(directory, offset, 4), directory += name;
    }
    const std::uint32_t directoryAt = static_cast<std::uint32_t>(zip.size());
    zip += directory;
    put(zip, 0x06054B50u, 4), put(zip, 0, 2), put(zip, 0, 2);
    put(zip, static_cast<std::uint32_t>(files.size()), 2), put(zip, static_cast<std::uint32_t>(files.size()), 2);
    put(zip, static_cast<std::uint32_t>(directory.size()), 4), put(zip, directoryAt, 4), put(zip, 0, 2);
    return zip;
}

// A 3MF file (Z-up by definition; the library passes its coordinates on unturned), the tip at +z.
std::string tipTriangle3mf() {
    return storedZip(
        {{"[Content_Types].xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/"
          "2006/content-types\"><Default Extension=\"rels\" ContentType=\"application/"
          "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"model\" ContentType=\""
          "application/vnd.ms-package.3dmanufacturing-3dmodel+xml\"/></Types>"},
         {"_rels/.rels",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
          "package/2006/relationships\"><Relationship Target=\"/3D/3dmodel.model\" Id=\"rel0\" Type=\""
          "http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel\"/></Relationships>"},
         {"3D/3dmodel.model",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><model unit=\"millimeter\" xmlns=\""
          "http://schemas.microsoft.com/3dmanufacturing/core/2015/02\"><resources><object id=\"1\" "
          "type=\"model\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/><vertex x=\"1\" y=\"0\" z=\"0\"/>"
          "<vertex x=\"0.5\" y=\"0\" z=\"2\"/></vertices><triangles><triangle v1=\"0\" v2=\"1\" v3=\"2\"/>"
          "</triangles></mesh></object></resources><build><item objectid=\"1\"/></build></model>"}});
}

// The triangle's tip is up the screen when one corner lies above (smaller model y than) the two
// of its base, which lie level; down when it lies below them. The FBX file's own up axis (+Z)
// comes from the scene's metadata; a 3MF file's (+Z) from its format.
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
                 {"tip.fbx", tipTriangleFbxZUp(), kUpPlusZ, kUpMinusZ},
                 {"tip.3mf", tipTriangle3mf(), kUpPlusZ, kUpMinusZ}};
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
