/*
 * Exercises the path from a file's bytes to a prepared mesh, and the way back to disk.
 * loadObjectImage or the in-memory imageOf yields an ObjectImage, buildMeshFromImage turns that
 * into a Mesh, and refreshObject then prepares positions and normals. Much of the checking
 * concerns failure: a refused load or build has to leave the caller's image or mesh as it was.
 * Temporary folders keep the written files apart from the samples and fuzz seeds, which are only
 * read.
 */
#include "scene/object_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "mesh_fixture.h"
#include "platform/files.h"
#include "scene/file_3ds.h"
#include "scene/preparation.h"
#include "scene_chunks.h"
#include "temp_folder.h"

namespace ostrevan {
namespace {

namespace fs = std::filesystem;

// Stands in for loadObjectImage without touching the disk. The size is set from the byte count and
// the kind is derived from the bytes, so the two agree with the content.
ObjectImage imageOf(const std::vector<std::uint8_t>& bytes) {
    ObjectImage image;
    image.bytes = bytes;
    image.size = static_cast<std::uint32_t>(bytes.size());
    image.kind = objectKindOf(bytes);
    return image;
}

// Copies by the string's length, not up to a zero byte, so binary text with embedded zeros arrives
// whole.
ObjectImage imageOf(const std::string& text) {
    return imageOf(std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Reads the normals as well as the positions, so the mesh has to be prepared first. A single NaN
// or infinity in any component fails it.
bool allFinite(const Mesh& mesh) {
    const auto ok = [](Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i)
        if (!ok(mesh.vertices[i]) || !ok(mesh.vertexNormals[i])) return false;
    for (std::uint32_t t = 0; t < mesh.triangleCount; ++t)
        if (!ok(mesh.faceNormals[t])) return false;
    return true;
}

// Only a leading upper-case "MM" selects 3DS. Anything else falls to ASC, including "mm" and files
// too short to hold two bytes, so detection itself never rejects a file.
TEST(SceneObjectFile, KindComesFromTheFirstWordAndLoadingKeepsTheWholeFile) {
    TempFolder folder;
    struct Case {
        std::string bytes;
        int kind;
    } cases[] = {{"MM\x01\x02", kObjectKind3ds}, {"MZ", kObjectKindAsc}, {"M", kObjectKindAsc},
                 {"", kObjectKindAsc},          {"mm", kObjectKindAsc}};
    for (const Case& c : cases) {
        const std::string path = (folder.path / "object.3ds").string();
        ASSERT_TRUE(writeWholeFile(path, c.bytes.data(), c.bytes.size()));
        ObjectImage image;
        std::string reason;
        ASSERT_TRUE(loadObjectImage(path, image, reason));
        EXPECT_EQ(image.kind, c.kind) << c.bytes;
        EXPECT_EQ(image.size, c.bytes.size());
        EXPECT_EQ(std::string(image.bytes.begin(), image.bytes.end()), c.bytes);
    }
    // Filled beforehand so that a failed load can be seen to leave the caller's earlier image
    // alone.
    ObjectImage kept;
    kept.bytes = {1, 2, 3};
    kept.size = 3;
    // A file over the limit is refused without being read (a sparse file: the holes cost nothing).
    const fs::path huge = folder.path / "huge.3ds";
    ASSERT_TRUE(writeWholeFile(huge.string(), "MM", 2));
    fs::resize_file(huge, kMaxWholeFileBytes + 1);
    for (const fs::path& bad : {folder.path / "missing.asc", huge}) {
        std::string reason;
        EXPECT_FALSE(loadObjectImage(bad.string(), kept, reason)) << bad;
        EXPECT_EQ(kept.size, 3u);
        EXPECT_EQ(kept.bytes.size(), 3u);
    }
}

// The same mesh faces the three bad images in turn, so damage done by one attempt would still show
// in the next.
TEST(SceneObjectFile, RejectedImageLeavesTheCurrentMeshWhole) {
    Mesh mesh;
    ASSERT_TRUE(buildMeshFromImage(imageOf(chunks::featureFile()), mesh));
    const MeshView before = viewOf(mesh);
    // A copy, so the contents are compared with a value that a rebuild of the mesh cannot alter.
    const Vec3 firstVertex = mesh.vertices[0];
    // Declares three vertices and one face but supplies one vertex and no face.
    const std::string shortAsc =
        "Vertices: 3 Faces: 1\nVertex list:\nVertex 0: X: 1 Y: 2 Z: 3\nFace list:\n";
    // The six-byte image is a lone 3DS chunk header: its little-endian length of 6 covers just the
    // header, leaving no room for a mesh.
    for (const ObjectImage& bad : {imageOf(std::string()), imageOf(std::string("MM\x06\x00\x00\x00", 6)),
                                   imageOf(shortAsc)}) {
        EXPECT_FALSE(buildMeshFromImage(bad, mesh));
        EXPECT_EQ(mesh.vertexCount, before.vertexCount);
        EXPECT_EQ(mesh.triangleCount, before.triangleCount);
        EXPECT_EQ(mesh.vertices, before.vertices);
        EXPECT_EQ(mesh.triangles, before.triangles);
        EXPECT_EQ(mesh.faceNormals, before.faceNormals);
        EXPECT_EQ(mesh.vertices[0].x, firstVertex.x);
    }
}

// An address-space limit makes the system refuse the arrays of an object of 2.5 million vertices
// and faces: the current mesh stays, and the refusal is told apart from a rejected file. The
// sanitizers reserve address space of their own, so the limit cannot be used under them.
TEST(SceneObjectFile, RefusedMemoryKeepsTheCurrentMeshAndIsToldApart) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "address-space limits do not mix with the sanitizers";
#endif
    Mesh mesh;
    ASSERT_TRUE(buildMeshFromImage(imageOf(chunks::featureFile()), mesh));
    const MeshView before = viewOf(mesh);
    const std::string head = "Vertices: 2500000 Faces: 2500000\n";
    // Spaces pad the text to 4 * 2,500,000 = 10,000,000 bytes, header included. It is built before
    // the limit is set, so its own allocation cannot be the one refused.
    const ObjectImage large = imageOf(head + std::string(4 * 2500000 - head.size(), ' '));
    long pages = 0;
    // The first field of statm is the process's total virtual size in pages, the quantity
    // RLIMIT_AS restricts.
    std::ifstream("/proc/self/statm") >> pages;
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    rlimit limited = old;
    // The headroom is 67,108,864 bytes. One array of 2.5 million twelve-byte points takes
    // 30,000,000, so three of them already exceed it. Only the soft limit is lowered; the hard
    // limit stays, which lets the process raise the soft one again.
    limited.rlim_cur = static_cast<rlim_t>(pages) * 4096 + (64u << 20);  // 64 MiB more than in use
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
    bool refused = false;
    const bool built = buildMeshFromImage(large, mesh, &refused);
    // Restored before any expectation runs, because reporting a failure allocates memory too. The
    // results are held in plain bools until then.
    setrlimit(RLIMIT_AS, &old);
    EXPECT_FALSE(built);
    EXPECT_TRUE(refused);
    EXPECT_EQ(mesh.vertexCount, before.vertexCount);
    EXPECT_EQ(mesh.vertices, before.vertices);
    EXPECT_EQ(mesh.textureCoords, before.textureCoords);
    // A truncated file also returns false, but the flag has to stay false: that is how a caller
    // tells bad input from lack of memory.
    bool rejectedRefused = false;
    EXPECT_FALSE(buildMeshFromImage(imageOf(std::string("Vertices: 3 Faces: 1\n")), mesh, &rejectedRefused));
    EXPECT_FALSE(rejectedRefused);
}

TEST(SceneObjectFile, SaveWritesBothFilesAndReportsEachFailure) {
    Mesh mesh;
    ASSERT_TRUE(buildMeshFromImage(imageOf(chunks::featureFile()), mesh));
    // Gives screenVertices values of their own, so the read-back shows which array was saved.
    // Vertex 8 has y = 200.5 - 8 = 192.5, which a float holds exactly and which can therefore be
    // compared for equality.
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i)
        mesh.screenVertices[i] = {100.0f + i, 200.5f - i, -0.25f * i};

    TempFolder folder;
    const SaveResult saved = saveObjectFiles(mesh, folder.path.string());
    EXPECT_TRUE(saved.ascWritten);
    EXPECT_TRUE(saved.threeDsWritten);
    for (const char* name : {kAscFileName, k3dsFileName}) {
        ObjectImage image;
        std::string reason;
        ASSERT_TRUE(loadObjectImage((folder.path / name).string(), image, reason));
        Mesh back;
        ASSERT_TRUE(buildMeshFromImage(image, back)) << name;
        EXPECT_EQ(back.vertexCount, mesh.vertexCount);
        EXPECT_EQ(back.triangles[4].v[0], mesh.triangles[4].v[0]);
        EXPECT_EQ(back.vertices[8].y, mesh.screenVertices[8].y) << name;
    }

    // "object.asc" cannot be replaced (a folder stands in its way): the 3DS file is still written.
    TempFolder blocked;
    fs::create_directory(blocked.path / kAscFileName);
    const SaveResult half = saveObjectFiles(mesh, blocked.path.string());
    EXPECT_FALSE(half.ascWritten);
    EXPECT_TRUE(half.threeDsWritten);
    EXPECT_TRUE(fs::is_directory(blocked.path / kAscFileName));
    // Nine vertices at 12 bytes (three floats) and five faces at 8 bytes (four 16-bit words) make
    // 108 + 40, and with the fixed 41 bytes the file is 189 bytes long.
    EXPECT_EQ(fs::file_size(blocked.path / k3dsFileName), 41u + 12 * 9 + 8 * 5);

    // With the folder itself absent both writes fail, and each flag reports its own file.
    const SaveResult none = saveObjectFiles(mesh, (folder.path / "no such folder").string());
    EXPECT_FALSE(none.ascWritten);
    EXPECT_FALSE(none.threeDsWritten);
}

TEST(SceneObjectFile, TextsAndFilters) {
    EXPECT_STREQ(kObjectReadError, "Not an 3d object file or read error.");
    const std::vector<FileFilter> filters = objectFileFilters();
    ASSERT_EQ(filters.size(), 4u);
    EXPECT_EQ(filters[0].name, "All 3D objects");
    // Membership is tested here, not order, so further import patterns may be added without
    // breaking the test.
    for (const char* pattern : {"*.3ds", "*.asc", "*.obj", "*.stl", "*.ply", "*.off", "*.gltf",
                                "*.glb", "*.dae", "*.fbx", "*.3mf", "*.lwo", "*.x"})
        EXPECT_NE(std::ranges::find(filters[0].patterns, pattern), filters[0].patterns.end()) << pattern;
    EXPECT_EQ(filters[1].name, "3ds objects (*.3ds)");
    EXPECT_EQ(filters[1].patterns, std::vector<std::string>{"*.3ds"});
    EXPECT_EQ(filters[2].name, "asc objects (*.asc)");
    EXPECT_EQ(filters[3].patterns, std::vector<std::string>{"*.*"});

    const std::vector<FileFilter> save = saveFileFilters();
    // One combined entry plus one for each of the eight formats that can be written. Unlike the
    // open list, the combined patterns are compared exactly, order included.
    ASSERT_EQ(save.size(), 9u);
    EXPECT_EQ(save[0].name, "All 3D objects");
    EXPECT_EQ(save[0].patterns, (std::vector<std::string>{"*.3ds", "*.asc", "*.obj", "*.stl", "*.ply",
                                                          "*.gltf", "*.glb", "*.dae"}));
    // Index 0 is the combined entry, so the third format, obj, sits at index 3.
    EXPECT_EQ(save[3].name, "obj objects (*.obj)");
}

// Every seed of the fuzz corpora and every sample goes through the program's load path; an
// accepted one must prepare into finite positions and normals.
TEST(SceneObjectFile, SeedsAndSamplesLoadWithoutFault) {
    // Both counters guard against an empty pass: without them, folders with no files, or a builder
    // that rejected everything, would satisfy the loop.
    int files = 0, accepted = 0;
    for (const char* folder : {"/fuzz/corpus/object_3ds", "/fuzz/corpus/object_asc", "/samples"}) {
        for (const auto& entry : fs::directory_iterator(std::string(OSTREVAN_SOURCE_DIR) + folder)) {
            ObjectImage image;
            std::string reason;
            ASSERT_TRUE(loadObjectImage(entry.path().string(), image, reason)) << entry.path();
            ++files;
            Mesh mesh;
            // Rejection is a valid outcome for a fuzz seed; loading its bytes is not allowed to
            // fail.
            if (!buildMeshFromImage(image, mesh)) continue;
            ++accepted;
            refreshObject(mesh, kMappingSphere);
            EXPECT_TRUE(allFinite(mesh)) << entry.path();
        }
    }
    EXPECT_GT(files, 0);
    EXPECT_GT(accepted, 0);
}

TEST(SceneObjectFile, SamplesHoldTheirSolids) {
    struct Case {
        const char* name;
        int vertices, triangles;
    } cases[] = {{"cube.3ds", 8, 12}, {"icosahedron.3ds", 12, 20}, {"cube.asc", 8, 12}};
    for (const Case& c : cases) {
        ObjectImage image;
        std::string reason;
        ASSERT_TRUE(loadObjectImage(std::string(OSTREVAN_SOURCE_DIR "/samples/") + c.name, image, reason));
        Mesh mesh;
        ASSERT_TRUE(buildMeshFromImage(image, mesh)) << c.name;
        EXPECT_EQ(mesh.vertexCount, c.vertices) << c.name;
        EXPECT_EQ(mesh.triangleCount, c.triangles) << c.name;
        // Has to come before the loop below, which reads the face normals.
        refreshObject(mesh, kMappingPlaneXY);
        // Closed solids wound outwards: every face normal points away from the centre.
        for (std::uint32_t t = 0; t < mesh.triangleCount; ++t) {
            // The dot product is the signed distance of the face's plane from the origin, times
            // the normal's length, so any corner of the face serves. On a face in the plane x = 1
            // with normal (1, 0, 0) it is 1; reversed winding would give -1. The check needs the
            // origin inside the solid, and a zero normal fails it as well.
            const Vec3 a = mesh.vertices[mesh.triangles[t].v[0]];
            const Vec3 n = mesh.faceNormals[t];
            EXPECT_GT(a.x * n.x + a.y * n.y + a.z * n.z, 0.0f) << c.name << " face " << t;
        }
    }
}

}  // namespace
}  // namespace ostrevan
