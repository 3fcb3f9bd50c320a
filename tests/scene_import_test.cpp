// Opening the common mesh formats through the importer, and saving in every format.
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <filesystem>
#include <string>

#include "mesh_files.h"
#include "mesh_fixture.h"
#include "scene_chunks.h"
#include "platform/threads.h"
#include "scene/mesh_import.h"
#include "scene/object_file.h"
#include "scene/preparation.h"
#include "temp_folder.h"

namespace ostrevan {
namespace {

namespace fs = std::filesystem;

struct Bounds {
    Vec3 low{1e30f, 1e30f, 1e30f}, high{-1e30f, -1e30f, -1e30f};
};

Bounds boundsOf(const Vec3* points, std::size_t count) {
    Bounds b;
    for (std::size_t i = 0; i < count; ++i) {
        b.low = {std::min(b.low.x, points[i].x), std::min(b.low.y, points[i].y), std::min(b.low.z, points[i].z)};
        b.high = {std::max(b.high.x, points[i].x), std::max(b.high.y, points[i].y), std::max(b.high.z, points[i].z)};
    }
    return b;
}

void expectBounds(const Bounds& b, Vec3 low, Vec3 high, float tolerance, const std::string& what) {
    EXPECT_NEAR(b.low.x, low.x, tolerance) << what;
    EXPECT_NEAR(b.low.y, low.y, tolerance) << what;
    EXPECT_NEAR(b.low.z, low.z, tolerance) << what;
    EXPECT_NEAR(b.high.x, high.x, tolerance) << what;
    EXPECT_NEAR(b.high.y, high.y, tolerance) << what;
    EXPECT_NEAR(b.high.z, high.z, tolerance) << what;
}

// Every face normal of a prepared closed solid points away from its centre.
void expectWoundOutwards(const Mesh& mesh, const std::string& what) {
    for (std::uint32_t t = 0; t < mesh.triangleCount; ++t) {
        const Vec3 a = mesh.vertices[mesh.triangles[t].v[0]];
        const Vec3 n = mesh.faceNormals[t];
        EXPECT_GT(a.x * n.x + a.y * n.y + a.z * n.z, 0.0f) << what << " face " << t;
    }
}

struct Opened {
    ObjectImage image;
    Mesh mesh;
    std::string reason;
    bool ok = false;
    explicit Opened(const std::string& path) { ok = openObject(path, image, mesh, reason); }
};

TEST(SceneImport, EveryMainFormatOpensAsTheSameBox) {
    using namespace mesh_files;
    TempFolder folder;
    folder.write("box.bin", boxGltfBuffer());
    const struct {
        std::string name, bytes;
    } cases[] = {
        {"box.obj", boxObj()},           {"BOX.OBJ", boxObj()},
        {"text.stl", boxStlText()},      {"binary.stl", boxStlBinary()},
        {"box.ply", boxPly()},           {"box.off", boxOff()},
        {"box.gltf", boxGltf("box.bin", {0})},
    };
    for (const auto& c : cases) {
        Opened opened(folder.write(c.name, c.bytes));
        ASSERT_TRUE(opened.ok) << c.name << ": " << opened.reason;
        EXPECT_EQ(opened.image.kind, kObjectKindImported) << c.name;
        EXPECT_EQ(opened.mesh.vertexCount, 8) << c.name;
        EXPECT_EQ(opened.mesh.triangleCount, 12) << c.name;
        // Turned +Y up: y and z change sign.
        expectBounds(boundsOf(opened.mesh.vertices, opened.mesh.vertexCount), {0, -4, -6}, {2, 0, 0}, 0, c.name);
        refreshObject(opened.mesh, kMappingPlaneXY);
        expectWoundOutwards(opened.mesh, c.name);

        // "cur object" back to "file" builds the same object again from the kept image.
        Mesh again;
        ASSERT_TRUE(buildMeshFromImage(opened.image, again)) << c.name;
        EXPECT_EQ(again.vertexCount, 8);
        EXPECT_EQ(again.triangles[11].v[2], opened.mesh.triangles[11].v[2]);
    }
}

// Corners at one position with different normals stay apart: the box with a normal per face has
// 24 vertices, each face flat (its vertices' normals are its own).
TEST(SceneImport, CornersWithDifferentNormalsStayApart) {
    TempFolder folder;
    Opened opened(folder.write("hard.obj", mesh_files::boxObjWithFaceNormals()));
    ASSERT_TRUE(opened.ok) << opened.reason;
    EXPECT_EQ(opened.mesh.vertexCount, 24u);
    EXPECT_EQ(opened.mesh.triangleCount, 12u);
    refreshObject(opened.mesh, kMappingPlaneXY);
    for (std::uint32_t t = 0; t < opened.mesh.triangleCount; ++t)
        for (std::uint32_t v : opened.mesh.triangles[t].v) {
            const Vec3 n = opened.mesh.vertexNormals[v], f = opened.mesh.faceNormals[t];
            EXPECT_NEAR(n.x * f.x + n.y * f.y + n.z * f.z, 1.0f, 1e-3f) << "triangle " << t;
        }
}

// Keys that share a hash are still told apart, and the same key still made one vertex: with
// its hashes cut to one bit or none, the join gives what it gives with whole hashes.
TEST(SceneImport, KeysSharingAHashJoinAsWithWholeHashes) {
    using namespace mesh_files;
    const struct {
        const char* extension;
        std::string bytes;
        std::size_t vertices;
    } cases[] = {{"obj", boxObj(), 8}, {"obj", boxObjWithFaceNormals(), 24}, {"stl", boxStlBinary(), 8}};  // its normals are zero
    for (const auto& c : cases) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFileFromMemory(c.bytes.data(), c.bytes.size(), kImportSteps, c.extension);
        ASSERT_NE(scene, nullptr) << c.extension;
        MeshGeometry whole;
        std::string reason;
        ASSERT_TRUE(joinScene(*scene, whole, reason)) << reason;
        EXPECT_EQ(whole.vertices.size(), c.vertices) << c.extension;
        for (std::uint64_t bits : {std::uint64_t{0}, std::uint64_t{1} << 63}) {
            MeshGeometry cut;
            ASSERT_TRUE(joinSceneWithHashBits(*scene, bits, cut, reason)) << reason;
            ASSERT_EQ(cut.vertices.size(), whole.vertices.size()) << c.extension << " " << bits;
            ASSERT_EQ(cut.triangles.size(), whole.triangles.size());
            EXPECT_EQ(0, std::memcmp(cut.vertices.data(), whole.vertices.data(), whole.vertices.size() * sizeof(Vec3)));
            EXPECT_EQ(0, std::memcmp(cut.triangles.data(), whole.triangles.data(),
                                     whole.triangles.size() * sizeof(Triangle)));
        }
    }
}

// An OBJ grid of side x side points, each with a texture coordinate and a colour of its own and
// named by up to six triangles.
std::string gridObj(int side) {
    std::string obj;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            obj += "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string((x * y) % 7) + " " +
                   std::to_string(x % 5 * 0.25) + " " + std::to_string(y % 3 * 0.5) + " 1\n" +
                   "vt " + std::to_string(x / double(side)) + " " + std::to_string(y / double(side)) + "\n";
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x) {
            const int a = y * side + x + 1, b = a + 1, c = a + side, d = c + 1;
            const int halves[2][3] = {{a, b, d}, {a, d, c}};
            for (const int* t : halves)
                obj += "f " + std::to_string(t[0]) + "/" + std::to_string(t[0]) + " " + std::to_string(t[1]) + "/" +
                       std::to_string(t[1]) + " " + std::to_string(t[2]) + "/" + std::to_string(t[2]) + "\n";
        }
    return obj;
}

// The same grid as a PLY file: shared vertices named by index (numbered one face at a time),
// each with a colour.
std::string gridPly(int side) {
    std::string ply = "ply\nformat ascii 1.0\nelement vertex " + std::to_string(side * side) +
                      "\nproperty float x\nproperty float y\nproperty float z\nproperty uchar red\n"
                      "property uchar green\nproperty uchar blue\nelement face " +
                      std::to_string(2 * (side - 1) * (side - 1)) + "\nproperty list uchar int vertex_indices\nend_header\n";
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            ply += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string((x * y) % 7) + " " +
                   std::to_string(x % 5 * 60) + " " + std::to_string(y % 3 * 120) + " 255\n";
    for (int y = 0; y + 1 < side; ++y)
        for (int x = 0; x + 1 < side; ++x) {
            const int a = y * side + x, b = a + 1, c = a + side, d = c + 1;
            ply += "3 " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(d) + "\n3 " +
                   std::to_string(a) + " " + std::to_string(d) + " " + std::to_string(c) + "\n";
        }
    return ply;
}

// A grid large enough for the join to cut its corners into many pieces joins to the same bytes
// on four threads as on one: with whole hashes, and with hashes cut to a few bits, so that the
// runs of shared hashes cross the pieces' edges; as OBJ (whose faces name their own corners) and
// as PLY (whose faces name shared vertices).
TEST(SceneImport, AJoinSharedOutAmongThreadsGivesTheSameBytesAsOneThread) {
    constexpr int kSide = 150;
    WorkerPool pool(4);
    for (const char* extension : {"obj", "ply"}) {
        const std::string bytes = std::string(extension) == "obj" ? gridObj(kSide) : gridPly(kSide);
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), kImportSteps, extension);
        ASSERT_NE(scene, nullptr) << extension;
        for (const std::uint64_t bits : {~std::uint64_t{0}, std::uint64_t{0xfff} << 52}) {
            MeshGeometry alone, shared;
            std::string reason;
            ASSERT_TRUE(joinSceneWithHashBits(*scene, bits, alone, reason)) << reason;
            ASSERT_TRUE(joinSceneWithHashBits(*scene, bits, shared, reason, &pool)) << reason;
            EXPECT_EQ(alone.vertices.size(), std::size_t{kSide * kSide}) << extension << " " << bits;
            ASSERT_EQ(shared.vertices.size(), alone.vertices.size()) << extension << " " << bits;
            ASSERT_EQ(shared.triangles.size(), alone.triangles.size());
            EXPECT_EQ(0, std::memcmp(shared.vertices.data(), alone.vertices.data(), alone.vertices.size() * sizeof(Vec3)));
            EXPECT_EQ(0, std::memcmp(shared.triangles.data(), alone.triangles.data(),
                                     alone.triangles.size() * sizeof(Triangle)));
            EXPECT_TRUE(shared.look == alone.look) << extension << " " << bits;
            EXPECT_EQ(alone.look.vertexUVs.empty(), std::string(extension) == "ply");
            EXPECT_EQ(alone.look.vertexColours.size(), alone.vertices.size()) << extension;
        }
    }
}

// The importer's worker writes the joined arrays straight into its answer: what it hands back is
// what the same join gives in this process, positions, triangles, materials, colours and texture
// coordinates alike (an STL's corners, and a grid's shared ones).
TEST(SceneImport, TheWorkersAnswerHoldsTheJoinOfThisProcess) {
    TempFolder folder;
    const struct {
        const char* name;
        std::string bytes;
        bool perVertex;  // has texture coordinates and colours
    } cases[] = {{"grid.obj", gridObj(120), true}, {"box.stl", mesh_files::boxStlBinary(), false}};
    for (const auto& c : cases) {
        ImportedObject answered;
        std::string reason;
        ASSERT_TRUE(importMeshFile(folder.write(c.name, c.bytes), answered, reason)) << c.name << ": " << reason;
        MeshGeometry here;
        const std::string extension = std::filesystem::path(c.name).extension().string().substr(1);
        ASSERT_TRUE(importMeshMemory(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size(), extension,
                                     here, reason))
            << reason;
        EXPECT_EQ(here.look.vertexUVs.empty(), !c.perVertex) << c.name;
        EXPECT_EQ(here.look.vertexColours.empty(), !c.perVertex) << c.name;
        ASSERT_EQ(answered.vertices.size(), here.vertices.size()) << c.name;
        ASSERT_EQ(answered.triangles.size(), here.triangles.size()) << c.name;
        EXPECT_EQ(0, std::memcmp(answered.vertices.data(), here.vertices.data(), here.vertices.size() * sizeof(Vec3)));
        EXPECT_EQ(0, std::memcmp(answered.triangles.data(), here.triangles.data(), here.triangles.size() * sizeof(Triangle)));
        EXPECT_TRUE(answered.look == here.look) << c.name;
    }
}

// A scene of one mesh of `faces` triangles whose face f names vertices 3f, 3f + 1 and 3f + 2 (as
// the importer hands over STL files), every vertex at a position of its own, shown by the root
// node as it is and by a child node mirrored (x turned round) and moved along z.
std::unique_ptr<aiScene> inOrderScene(unsigned faces) {
    auto scene = std::make_unique<aiScene>();
    auto* mesh = new aiMesh();
    mesh->mNumVertices = 3 * faces;
    mesh->mVertices = new aiVector3D[mesh->mNumVertices];
    for (unsigned v = 0; v < mesh->mNumVertices; ++v)
        mesh->mVertices[v] = aiVector3D(static_cast<float>(v), static_cast<float>(v % 3), 1.0f);
    mesh->mNumFaces = faces;
    mesh->mFaces = new aiFace[faces];
    for (unsigned f = 0; f < faces; ++f) {
        mesh->mFaces[f].mNumIndices = 3;
        mesh->mFaces[f].mIndices = new unsigned[3]{3 * f, 3 * f + 1, 3 * f + 2};
    }
    mesh->mMaterialIndex = 2;
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    scene->mNumMeshes = 1;
    scene->mMeshes = new aiMesh*[1]{mesh};
    auto* root = new aiNode();
    auto* child = new aiNode();
    child->mTransformation = aiMatrix4x4(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1000, 0, 0, 0, 1);
    child->mParent = root;
    for (aiNode* node : {root, child}) {
        node->mNumMeshes = 1;
        node->mMeshes = new unsigned[1]{0};
    }
    root->mNumChildren = 1;
    root->mChildren = new aiNode*[1]{child};
    scene->mRootNode = root;
    return scene;
}

// A mesh whose faces name their vertices in order, with more faces than one piece of the shared
// work holds, joins every corner to its own vertex, instance after instance, a mirrored copy's
// corners turned round; and a refusal names the fault that comes first in face order, the
// instances in the order they are shown, however the faces fall into pieces.
TEST(SceneImport, AnInOrderMeshJoinsAndRefusesCornerByCorner) {
    constexpr unsigned kFaces = 3 * kPieceElements + 7;
    WorkerPool pool(4);
    for (WorkerPool* shared : {static_cast<WorkerPool*>(nullptr), &pool}) {
        const auto scene = inOrderScene(kFaces);
        aiMesh& mesh = *scene->mMeshes[0];
        mesh.mVertices[0] = aiVector3D(-0.0f, -0.0f, -0.0f);
        MeshGeometry joined;
        std::string reason;
        ASSERT_TRUE(joinScene(*scene, joined, reason, shared)) << reason;
        ASSERT_EQ(joined.vertices.size(), 6u * kFaces);
        // Each vertex lies bit for bit where the library's product of its node's transform and
        // its position puts it, under the root's identity as under the child's mirror (a
        // negative zero turns positive in either).
        const aiMatrix4x4 rootTransform = aiMatrix4x4() * scene->mRootNode->mTransformation;
        const aiMatrix4x4 placed[2] = {rootTransform, rootTransform * scene->mRootNode->mChildren[0]->mTransformation};
        for (std::uint32_t instance = 0; instance < 2; ++instance)
            for (const std::uint32_t v : {0u, 1u, 3 * kFaces - 1}) {
                const aiVector3D p = placed[instance] * mesh.mVertices[v];
                const Vec3 expected{p.x, p.y, p.z};
                EXPECT_EQ(std::memcmp(&joined.vertices[instance * 3 * kFaces + v], &expected, sizeof expected), 0)
                    << instance << " " << v;
            }
        ASSERT_EQ(joined.triangles.size(), 2u * kFaces);
        EXPECT_EQ(joined.look.triangleMaterials, std::vector<std::uint32_t>(2 * kFaces, 2u));
        const std::uint32_t copy = 3 * kFaces, f = kFaces - 1;
        const Vec3 last = joined.vertices[3 * f + 2], mirrored = joined.vertices[copy + 3 * f + 2];
        EXPECT_EQ(last.x, static_cast<float>(3 * f + 2));
        EXPECT_EQ(mirrored.x, -last.x);
        EXPECT_EQ(mirrored.z, 1001.0f);
        for (std::uint32_t t : {0u, f}) {
            const std::uint32_t* plain = joined.triangles[t].v;
            const std::uint32_t* turned = joined.triangles[kFaces + t].v;
            EXPECT_EQ(std::vector<std::uint32_t>(plain, plain + 3), (std::vector<std::uint32_t>{3 * t, 3 * t + 1, 3 * t + 2}));
            EXPECT_EQ(std::vector<std::uint32_t>(turned, turned + 3),
                      (std::vector<std::uint32_t>{copy + 3 * t, copy + 3 * t + 2, copy + 3 * t + 1}));
        }
    }
    constexpr char kNotFinite[] = "a coordinate is not a finite number", kMissing[] = "a face names a vertex that does not exist";
    const unsigned kPiece = kPieceElements;
    const struct {
        unsigned notFiniteFace, missingFace;  // kFaces: none
        bool overflowInCopy;                  // the copy's transform takes x past the largest float
        const char* reason;
    } cases[] = {
        {2 * kPiece + 3, 3 * kPiece + 1, false, kNotFinite},
        {2 * kPiece + 3, kPiece + 2, false, kMissing},
        {kFaces, kFaces, true, kNotFinite},
        {kFaces, 3 * kPiece + 5, true, kMissing},
    };
    for (const auto& c : cases)
        for (WorkerPool* shared : {static_cast<WorkerPool*>(nullptr), &pool}) {
            const auto scene = inOrderScene(kFaces);
            aiMesh& mesh = *scene->mMeshes[0];
            if (c.notFiniteFace < kFaces) mesh.mVertices[3 * c.notFiniteFace + 1].y = std::nanf("");
            if (c.missingFace < kFaces) mesh.mFaces[c.missingFace].mIndices[2] = mesh.mNumVertices;
            if (c.overflowInCopy) scene->mRootNode->mChildren[0]->mTransformation.a1 = -1e38f;
            MeshGeometry joined;
            std::string reason;
            EXPECT_FALSE(joinScene(*scene, joined, reason, shared));
            EXPECT_EQ(reason, c.reason) << c.notFiniteFace << " " << c.missingFace << " " << c.overflowInCopy;
            EXPECT_TRUE(joined.vertices.empty());
        }
}

// A .3ds box whose every triangle has corners of its own (36 vertices, as 3DS files often hold
// them) has 24 position-and-normal pairs: saved as OBJ it opens with those 24, its faces flat,
// not with the 8 corners that would round them.
TEST(SceneImport, AHardEdged3dsObjectKeepsItsEdgesThroughObj) {
    using namespace mesh_files;
    std::vector<Vec3> corners;
    std::vector<Triangle> triangles;
    forEachBoxTriangle([&](int a, int b, int c) {
        const auto first = static_cast<std::uint32_t>(corners.size());
        for (int v : {a, b, c}) corners.push_back(kBoxCorners[v]);
        triangles.push_back({{first, first + 1, first + 2}});
    });
    using namespace chunks;
    const Bytes file = mainChunk(editor(namedObject("box", triangleMesh(join({vertexList(corners), faceList(triangles)})))));
    ObjectImage image;
    image.bytes.assign(file.begin(), file.end());
    image.size = static_cast<std::uint32_t>(file.size());
    image.kind = kObjectKind3ds;
    Mesh mesh;
    ASSERT_TRUE(buildMeshFromImage(image, mesh));
    ASSERT_EQ(mesh.vertexCount, 36u);
    refreshObject(mesh, kMappingPlaneXY);
    TempFolder folder;
    const std::string path = (folder.path / "box.obj").string();
    std::string reason;
    ASSERT_TRUE(saveObjectAs(mesh, MeshLook{}, path, reason)) << reason;
    releaseMeshArrays(mesh, false);
    Opened opened(path);
    ASSERT_TRUE(opened.ok) << opened.reason;
    EXPECT_EQ(opened.mesh.vertexCount, 24u);
}

TEST(SceneImport, NodeTransformsPlaceEveryInstanceOfAMesh) {
    using namespace mesh_files;
    TempFolder folder;
    folder.write("box.bin", boxGltfBuffer());
    Opened opened(folder.write("two.gltf", boxGltf("box.bin", {0, 10})));
    ASSERT_TRUE(opened.ok) << opened.reason;
    EXPECT_EQ(opened.mesh.vertexCount, 16);
    EXPECT_EQ(opened.mesh.triangleCount, 24);
    expectBounds(boundsOf(opened.mesh.vertices, opened.mesh.vertexCount), {0, -4, -6}, {12, 0, 0}, 0, "two");
}

// A node that mirrors its mesh (scale -1 along x) turns the corners' order round; the joined
// mesh turns it back, so the mirrored box faces outwards too. The signed volume of a closed mesh
// is its volume when every triangle faces outwards: two 2 x 4 x 6 boxes hold 96.
TEST(SceneImport, AMirroringNodeKeepsItsCopyFacingOutwards) {
    using namespace mesh_files;
    TempFolder folder;
    folder.write("box.bin", boxGltfBuffer());
    std::string gltf = boxGltf("box.bin", {0, 10});
    const std::string second = "{\"mesh\":0,\"translation\":[10,0,0]}";
    ASSERT_NE(gltf.find(second), std::string::npos);
    gltf.replace(gltf.find(second), second.size(), "{\"mesh\":0,\"translation\":[10,0,0],\"scale\":[-1,1,1]}");
    Opened opened(folder.write("mirrored.gltf", gltf));
    ASSERT_TRUE(opened.ok) << opened.reason;
    ASSERT_EQ(opened.mesh.triangleCount, 24);
    expectBounds(boundsOf(opened.mesh.vertices, opened.mesh.vertexCount), {0, -4, -6}, {10, 0, 0}, 0, "mirrored");
    double volume = 0;
    for (std::uint32_t t = 0; t < opened.mesh.triangleCount; ++t) {
        const Vec3 a = opened.mesh.vertices[opened.mesh.triangles[t].v[0]];
        const Vec3 b = opened.mesh.vertices[opened.mesh.triangles[t].v[1]];
        const Vec3 c = opened.mesh.vertices[opened.mesh.triangles[t].v[2]];
        volume += (double{a.x} * (double{b.y} * c.z - double{b.z} * c.y) +
                   double{a.y} * (double{b.z} * c.x - double{b.x} * c.z) +
                   double{a.z} * (double{b.x} * c.y - double{b.y} * c.x)) / 6;
    }
    EXPECT_NEAR(volume, 96.0, 1e-6);
}

TEST(SceneImport, BadFilesAreRefusedWithTheirReasonAndKeepTheCurrentObject) {
    TempFolder folder;
    fs::create_directory(folder.path / "folder.obj");
    const std::string fifo = (folder.path / "fifo.obj").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    folder.write("lines.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2\nl 2 3\n");
    folder.write("points.ply",
                 "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                 "property float z\nend_header\n0 0 0\n1 0 0\n0 1 0\n");
    folder.write("broken.stl", std::string(80, 'x') + "\x10\x00\x00\x00");
    folder.write("broken.gltf", "{\"asset\": {\"version\": \"2.0\"}, \"meshes\": [");
    folder.write("broken.off", "OFF\n3 1 0\n0 0 0\n");
    folder.write("notes.xyz", "shopping list\n");
    folder.write("broken.3ds", std::string("MM\x08\x00\x00\x00\x00\x00", 8));
    folder.write("text.3ds", "shopping list\n");
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"missing.obj", "not found"},
        {"folder.obj", "not a file"},
        {"fifo.obj", "not a file"},
        {"lines.obj", "no triangles"},
        {"points.ply", "no triangles"},
        {"broken.stl", ""},  // the library's own words
        {"broken.gltf", "the content is in no format the importer reads"},
        {"broken.off", ""},
        {"notes.xyz", "unknown format"},
        {"broken.3ds", "not a readable 3DS object"},
        {"text.3ds", "not a readable 3DS object"},  // tried as ASC too, named for its extension
    };

    ObjectImage image;
    Mesh mesh;
    std::string reason;
    ASSERT_TRUE(openObject(OSTREVAN_SOURCE_DIR "/samples/cube.asc", image, mesh, reason)) << reason;
    const MeshView before = viewOf(mesh);
    for (const auto& c : cases) {
        const std::string path = (folder.path / c.name).string();
        reason.clear();
        EXPECT_FALSE(openObject(path, image, mesh, reason)) << c.name;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
        EXPECT_FALSE(reason.empty()) << c.name;
        EXPECT_EQ(objectErrorMessage(path, reason), std::string(kObjectReadError) + "\n" + path + ": " + reason);
        EXPECT_EQ(image.kind, kObjectKindAsc) << c.name;
        EXPECT_EQ(mesh.vertices, before.vertices) << c.name;
        EXPECT_EQ(mesh.vertexCount, 8) << c.name;
    }
}

// A fault away from the triangles (an empty solid beside a good one, which the library's check
// refuses) drops what is broken and opens the rest with a notice naming it; with nothing left
// the file is still refused.
TEST(SceneImport, FaultsAwayFromTheTrianglesAreSkippedWithANotice) {
    TempFolder folder;
    const std::string good = mesh_files::tipTriangle("stl");
    Opened opened(folder.write("two.stl", "solid empty\nendsolid empty\n" + good));
    ASSERT_TRUE(opened.ok) << opened.reason;
    EXPECT_EQ(opened.mesh.triangleCount, 1u);
    EXPECT_EQ(opened.image.imported.notice, "1 empty mesh skipped");
    Opened plain(folder.write("one.stl", good));
    ASSERT_TRUE(plain.ok) << plain.reason;
    EXPECT_EQ(plain.image.imported.notice, "");
    Opened empty(folder.write("empty.stl", "solid empty\nendsolid empty\n"));
    EXPECT_FALSE(empty.ok);
    EXPECT_FALSE(empty.reason.empty());
}

// A FIFO that a scene names (a material library, a buffer) is never opened, not even to see
// whether it is there: the OBJ opens without its materials, the glTF is refused for its buffer,
// each at once rather than when the importer's time is up.
TEST(SceneImport, FifosThatASceneNamesAreNotWaitedFor) {
    using namespace mesh_files;
    TempFolder folder;
    ASSERT_EQ(mkfifo((folder.path / "box.mtl").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((folder.path / "box.bin").c_str(), 0600), 0);
    Opened obj(folder.write("box.obj", "mtllib box.mtl\n" + boxObj()));
    EXPECT_TRUE(obj.ok) << obj.reason;
    EXPECT_EQ(obj.mesh.triangleCount, 12);
    Opened gltf(folder.write("box.gltf", boxGltf("box.bin", {0})));
    EXPECT_FALSE(gltf.ok);
    EXPECT_EQ(gltf.reason.find("gave no answer"), std::string::npos) << gltf.reason;
}

TEST(SceneImport, SaveAsWritesEveryFormatThatOpensToTheSameObject) {
    using namespace mesh_files;
    std::vector<Triangle> triangles;
    forEachBoxTriangle([&](int a, int b, int c) {
        triangles.push_back({{static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b),
                              static_cast<std::uint32_t>(c)}});
    });
    // A built-in object: saved in its model coordinates, turned into each format's up axis, so
    // that it opens again as it stood; the view (screenVertices) plays no part.
    TestMesh box({std::begin(kBoxCorners), std::end(kBoxCorners)}, triangles);
    for (int i = 0; i < 8; ++i) box.mesh.screenVertices[i] = {1000.0f + i, -500.0f, 7.0f};

    TempFolder folder;
    for (const char* name : {"box.3ds", "box.asc", "box.obj", "box.stl", "box.ply", "box.gltf",
                             "box.glb", "box.dae", "BOX.PLY"}) {
        const std::string path = (folder.path / name).string();
        std::string reason;
        ASSERT_TRUE(saveObjectAs(box.mesh, MeshLook{}, path, reason)) << name << ": " << reason;
        Opened opened(path);
        ASSERT_TRUE(opened.ok) << name << ": " << opened.reason;
        EXPECT_EQ(opened.mesh.vertexCount, 8) << name;
        EXPECT_EQ(opened.mesh.triangleCount, 12) << name;
        expectBounds(boundsOf(opened.mesh.vertices, 8), {0, 0, 0}, {2, 4, 6}, 0, name);
    }
    // One file holds a whole glTF object: its buffer is inside.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 9);

    const struct {
        std::string path;
        const char* reason;
    } bad[] = {{(folder.path / "box.xyz").string(), "no writer for .xyz files"},
               {(folder.path / "box").string(), "no extension"},
               {(folder.path / "no folder" / "box.obj").string(), "No such file or directory"},
               {(folder.path / "no folder" / "box.3ds").string(), "No such file or directory"}};
    for (const auto& c : bad) {
        std::string reason;
        EXPECT_FALSE(saveObjectAs(box.mesh, MeshLook{}, c.path, reason)) << c.path;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.path << ": " << reason;
    }
}

}  // namespace
}  // namespace ostrevan
