/*
 * Tests the counting, reading and writing of 3DS images held in memory. The chunk helpers build
 * the input files, some with a deliberately wrong length, count or value. An image goes through
 * three steps that depend on each other: counting fills the mesh's totals, the totals size the
 * arrays, and reading fills those arrays. Written files are checked at byte offsets or read back.
 * The writer is given screenVertices while the reader fills vertices, so the round trips compare
 * those two arrays.
 */
#include "scene/file_3ds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "scene_chunks.h"

namespace ostrevan {
namespace {

using namespace chunks;

ObjectImage imageOf(const Bytes& bytes) {
    ObjectImage image;
    image.bytes = bytes;
    image.size = static_cast<std::uint32_t>(bytes.size());
    image.kind = 0;
    return image;
}

// Comparing bit patterns tells -0 from 0, which are equal as floats; memcpy gets at the bits
// without breaking the aliasing rules.
std::uint32_t bitsOf(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Count, allocate and read as the program does; the mesh arrays are released by the caller.
bool parse(const Bytes& bytes, Mesh& mesh) {
    const ObjectImage image = imageOf(bytes);
    return count3dsImage(image, mesh) && allocateMeshArrays(mesh, false) && read3dsImage(image, mesh);
}

TEST(Scene3ds, ObjectsJoinWithShiftedIndicesPastEveryOtherChunk) {
    Mesh mesh;
    ASSERT_TRUE(parse(featureFile(), mesh));
    ASSERT_EQ(mesh.vertexCount, 9);
    ASSERT_EQ(mesh.triangleCount, 5);
    // The first object has 4 vertices, so the second object's face 1, 3, 4 becomes 5, 7, 8 once
    // joined, and its vertex 4 becomes the vertex 8 checked below.
    const Triangle expected[5] = {{{0, 1, 2}}, {{0, 2, 3}}, {{4, 5, 6}}, {{5, 7, 8}}, {{8, 7, 6}}};
    for (int t = 0; t < 5; ++t)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(mesh.triangles[t].v[k], expected[t].v[k]) << t;
    // Coordinates are copied bit for bit, including -0 and a tiny value.
    EXPECT_EQ(bitsOf(mesh.vertices[3].x), bitsOf(-0.0f));
    EXPECT_EQ(mesh.vertices[3].y, 1e-30f);
    EXPECT_EQ(mesh.vertices[3].z, -3.5f);
    EXPECT_EQ(mesh.vertices[8].x, 7.0f);
}

TEST(Scene3ds, WrittenFileHasTheLayoutAndReadsBackBitForBit) {
    Mesh mesh;
    mesh.vertexCount = 3;
    mesh.triangleCount = 2;
    ASSERT_TRUE(allocateMeshArrays(mesh, false));
    mesh.screenVertices[0] = {320.25f, -0.0f, 1e-20f};
    mesh.screenVertices[1] = {-7.125f, 123.456f, 3.0e7f};
    mesh.screenVertices[2] = {0.1f, 0.2f, -0.3f};
    mesh.triangles[0] = {{0, 1, 2}};
    mesh.triangles[1] = {{2, 1, 0}};
    const Bytes file = build3dsFile(mesh, mesh.screenVertices);
    // The 41 fixed bytes are six chunk headers of 6, the empty name's NUL and two 16-bit counts.
    // Each vertex adds 12 bytes and each face 8, which makes 93 here.
    ASSERT_EQ(file.size(), 41u + 12 * 3 + 8 * 2);
    const auto u16At = [&](std::size_t at) { return file[at] | file[at + 1] << 8; };
    const auto u32At = [&](std::size_t at) { return u16At(at) | u16At(at + 2) << 16; };
    const std::size_t lists = 12 * 3 + 8 * 2;
    EXPECT_EQ(u16At(0), 0x4d4d);
    EXPECT_EQ(u32At(2), 41 + lists);
    // A chunk's length covers its own header and all that is nested in it, so it drops by 6 at
    // each level: 93, 87, 81. The mesh chunk comes after the object's one-byte name, so it loses 7
    // and has 74.
    EXPECT_EQ(u32At(8), 35 + lists);
    EXPECT_EQ(u32At(14), 29 + lists);
    EXPECT_EQ(file[18], 0);
    EXPECT_EQ(u32At(21), 22 + lists);
    EXPECT_EQ(u16At(25), 0x4110);
    EXPECT_EQ(u16At(31), 3);
    // The vertex records start at 33 and take 36 bytes, which puts the face list at 69 and its
    // first face at 77. Its length of 24 is header 6, count 2 and two faces of 8.
    EXPECT_EQ(u16At(33 + 36), 0x4120);
    EXPECT_EQ(u32At(35 + 36), 8 + 16);
    EXPECT_EQ(u16At(41 + 36 + 8 + 6), 0);  // the second face's flags

    Mesh back;
    ASSERT_TRUE(parse(file, back));
    ASSERT_EQ(back.vertexCount, 3);
    ASSERT_EQ(back.triangleCount, 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bitsOf(back.vertices[i].x), bitsOf(mesh.screenVertices[i].x));
        EXPECT_EQ(bitsOf(back.vertices[i].y), bitsOf(mesh.screenVertices[i].y));
        EXPECT_EQ(bitsOf(back.vertices[i].z), bitsOf(mesh.screenVertices[i].z));
        EXPECT_EQ(back.triangles[1].v[i], 2 - i);
    }
}

TEST(Scene3ds, ReaderNeverWritesPastTheCountsItWasGiven) {
    const ObjectImage image = imageOf(featureFile());
    Mesh mesh;
    ASSERT_TRUE(count3dsImage(image, mesh));
    mesh.vertexCount = 8;  // one vertex too few
    ASSERT_TRUE(allocateMeshArrays(mesh, false));
    // The image still holds 4 + 5 vertices but the arrays have room for 8: the first object fits
    // and the second would end one past them. Counting has already succeeded, so the reader has to
    // compare against the mesh's counts itself.
    EXPECT_FALSE(read3dsImage(image, mesh));
}

TEST(Scene3ds, ObjectsWhoseTotalsPassSixteenBitsJoin) {
    // Two bands of 129 rows of 256 vertices and 2 * 128 * 255 faces each.
    Mesh mesh;
    ASSERT_TRUE(parse(sphereFile(256, 255, 2), mesh));
    ASSERT_EQ(mesh.vertexCount, 66048u);
    ASSERT_EQ(mesh.triangleCount, 130560u);
    // Each band has 65280 faces and 33024 vertices, so face 65280 opens the second band, whose
    // indices are all raised by 33024. Each band fits 16-bit counts by itself; the joined totals
    // do not.
    const Triangle firstOfSecond = mesh.triangles[65280], last = mesh.triangles[130559];
    EXPECT_EQ(firstOfSecond.v[0], 33024u);
    EXPECT_EQ(firstOfSecond.v[1], 33024u + 256);
    EXPECT_EQ(firstOfSecond.v[2], 33024u + 1);
    EXPECT_EQ(last.v[0], 33024u + 127 * 256 + 255);
    EXPECT_EQ(last.v[1], 33024u + 128 * 256 + 254);
    EXPECT_EQ(last.v[2], 66047u);
    EXPECT_EQ(mesh.vertices[66047].z, -1.0f);  // the south pole
}

// Every triangle of `back` has the corners of the same triangle of `written`, bit for bit.
bool sameTriangles(const Mesh& written, const Mesh& back) {
    if (written.triangleCount != back.triangleCount) return false;
    for (std::uint32_t t = 0; t < written.triangleCount; ++t)
        for (int k = 0; k < 3; ++k) {
            // Corners are compared by position, not by index, because splitting a mesh into
            // objects can repeat vertices and renumber them. The order of the triangles and of
            // their corners must still agree.
            const Vec3 a = written.screenVertices[written.triangles[t].v[k]], b = back.vertices[back.triangles[t].v[k]];
            if (bitsOf(a.x) != bitsOf(b.x) || bitsOf(a.y) != bitsOf(b.y) || bitsOf(a.z) != bitsOf(b.z)) return false;
        }
    return true;
}

// The number of named-object chunks called `name` in a file.
int objectsNamed(const Bytes& file, const std::string& name) {
    int found = 0;
    // The 7 stands for two id bytes, four length bytes and the name's NUL. Adding on the left,
    // instead of subtracting from the file size, keeps a very short file from wrapping the
    // unsigned value; it simply gives 0. Including the NUL in the comparison stops a longer name
    // with the same beginning from matching.
    for (std::size_t at = 0; at + 7 + name.size() <= file.size(); ++at)
        if (file[at] == 0x00 && file[at + 1] == 0x40 && std::memcmp(&file[at + 6], name.c_str(), name.size() + 1) == 0)
            ++found;
    return found;
}

TEST(Scene3ds, LargeMeshIsWrittenAsSeveralObjectsThatReadBackToTheSameTriangles) {
    // A sphere of 130560 triangles over 66048 vertices: its objects are full at 65535 faces.
    Mesh sphere;
    ASSERT_TRUE(parse(sphereFile(256, 255, 2), sphere));
    std::copy(sphere.vertices.data(), sphere.vertices + sphere.vertexCount, sphere.screenVertices.data());
    // A soup of 70000 triangles with three vertices of their own: its objects are full at 65535
    // vertices, 21845 triangles.
    Mesh soup;
    // No corner is shared, so splitting repeats no vertex: three objects of 21845 triangles and
    // one of 4465 hold 210000 vertices together.
    soup.vertexCount = 210000;
    soup.triangleCount = 70000;
    ASSERT_TRUE(allocateMeshArrays(soup, false));
    for (std::uint32_t t = 0; t < soup.triangleCount; ++t) {
        soup.triangles[t] = {{3 * t, 3 * t + 1, 3 * t + 2}};
        for (std::uint32_t k = 0; k < 3; ++k)
            soup.screenVertices[3 * t + k] = {static_cast<float>(t), static_cast<float>(k), 0.5f};
    }
    struct Case {
        const char* name;
        const Mesh& mesh;
        int objects;
        std::uint32_t vertices;
    };
    // The sphere's first object ends one triangle into the 128th cell of the second band's first
    // row: both objects then hold that row's vertex 128 and the next row's vertices 0 .. 127.
    const Case cases[] = {{"sphere", sphere, 2, 66048 + 129}, {"soup", soup, 4, 210000}};
    for (const Case& c : cases) {
        const Bytes file = build3dsFile(c.mesh, c.mesh.screenVertices);
        // Going one number past the expected count makes a surplus object fail as well as a
        // missing one.
        for (int k = 1; k <= c.objects + 1; ++k)
            EXPECT_EQ(objectsNamed(file, "Object0" + std::to_string(k)), k <= c.objects ? 1 : 0) << c.name << k;
        Mesh back;
        ASSERT_TRUE(parse(file, back)) << c.name;
        EXPECT_EQ(back.vertexCount, c.vertices) << c.name;
        EXPECT_TRUE(sameTriangles(c.mesh, back)) << c.name;
    }
}

TEST(Scene3ds, MeshOfSixteenBitCountsStaysOneObject) {
    Mesh mesh;
    mesh.vertexCount = 65535;
    mesh.triangleCount = 65535;
    ASSERT_TRUE(allocateMeshArrays(mesh, false));
    for (std::uint32_t i = 0; i < 65535; ++i) {
        mesh.screenVertices[i] = {static_cast<float>(i), -1.0f, 2.0f};
        // The modulus keeps the indices within 0 .. 65534; the last triangle wraps round to 65534,
        // 0, 6.
        mesh.triangles[i] = {{i, (i + 1) % 65535, (i + 7) % 65535}};
    }
    const Bytes file = build3dsFile(mesh, mesh.screenVertices);
    EXPECT_EQ(file.size(), 41u + 20 * 65535);
    EXPECT_EQ(file[18], 0);  // the one object's empty name
    Mesh back;
    ASSERT_TRUE(parse(file, back));
    EXPECT_EQ(back.vertexCount, 65535u);
    EXPECT_EQ(back.triangles[65534].v[2], 6u);
    EXPECT_TRUE(sameTriangles(mesh, back));
}

TEST(Scene3ds, MalformedImagesAreRejectedWithZeroCounts) {
    const Bytes triangle = triangleMesh(join({vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                                              faceList({{{0, 1, 2}}})}));
    const Bytes good = mainChunk(editor(namedObject("a", triangle)));
    const float nan = std::nanf("");
    // A length error changes only that chunk's own field, while the chunks around it keep lengths
    // taken from the true bytes; with +4 the object therefore ends four bytes beyond its parent.
    // Index 3 in object b would be valid among the file's six vertices, so it has to be checked
    // against that object's own three. The last two cases have consistent chunks but give no
    // triangle.
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"header cut short", Bytes{0x4d, 0x4d, 6, 0, 0}},
        {"main length one short", mainChunk(editor(namedObject("a", triangle)), -1)},
        {"main length one long", mainChunk(editor(namedObject("a", triangle)), +1)},
        {"trailing byte after main chunk", join({good, Bytes{0}})},
        {"no editor chunk", mainChunk(chunk(0x0002, u32(3)))},
        {"chunk length below its header", mainChunk(join({chunk(0x0002, {}, -6), editor(namedObject("a", triangle))}))},
        {"object reaching past the editor's parent",
         mainChunk(editor(chunk(0x4000, join({Bytes{'a', 0}, triangle}), +4)))},
        {"name without NUL", mainChunk(editor(chunk(0x4000, Bytes{'a', 'b'})))},
        {"vertex count past its chunk",
         mainChunk(editor(namedObject("a", triangleMesh(join({chunk(0x4110, join({u16(2), f32(0), f32(0), f32(0)})),
                                                              faceList({{{0, 0, 0}}})})))))},
        {"face count past its chunk",
         mainChunk(editor(namedObject("a", triangleMesh(join({vertexList({{0, 0, 0}}),
                                                              chunk(0x4120, join({u16(2), u16(0), u16(0), u16(0), u16(0)}))})))))},
        {"index at its object's vertex count", mainChunk(editor(join({namedObject("a", triangle),
            namedObject("b", triangleMesh(join({vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), faceList({{{0, 1, 3}}})})))})))},
        {"not a finite coordinate",
         mainChunk(editor(namedObject("a", triangleMesh(join({vertexList({{0, 0, 0}, {nan, 0, 0}, {0, 1, 0}}),
                                                              faceList({{{0, 1, 2}}})})))))},
        {"no triangle at all",
         mainChunk(editor(namedObject("a", triangleMesh(vertexList({{0, 0, 0}})))))},
        {"only a light", mainChunk(editor(namedObject("l", chunk(0x4600, Bytes(12, 0)))))},
    };
    {
        Mesh mesh;
        ASSERT_TRUE(count3dsImage(imageOf(good), mesh)) << "the base file must be accepted";
    }
    for (const Case& c : cases) {
        Mesh mesh;
        // The leftover count shows that a refusal clears the totals instead of leaving them as
        // they were. Only the counting pass runs here, so a bad index or a NaN must be found
        // before any array is allocated.
        mesh.vertexCount = 5;
        EXPECT_FALSE(count3dsImage(imageOf(c.bytes), mesh)) << c.name;
        EXPECT_EQ(mesh.vertexCount, 0) << c.name;
        EXPECT_EQ(mesh.triangleCount, 0) << c.name;
    }
}

}  // namespace
}  // namespace ostrevan
