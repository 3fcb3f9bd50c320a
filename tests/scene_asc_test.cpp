/*
 * Tests the ASC text format from single numbers up to whole objects. Reading takes the announced
 * vertex and face counts first, sizes the arrays from them, and then fills the arrays from the
 * entries. Writing produces one fixed template, which is compared character for character and then
 * read back. The refusal cases start from small texts that differ from an accepted one, and the
 * last test ties the counts to the size of the text.
 */
#include "scene/file_asc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/files.h"

namespace ostrevan {
namespace {

// No terminating NUL is copied, so the size alone says where the text ends.
ObjectImage imageOf(const std::string& text) {
    ObjectImage image;
    image.bytes.assign(text.begin(), text.end());
    image.size = static_cast<std::uint32_t>(text.size());
    image.kind = 1;
    return image;
}

bool parse(const ObjectImage& image, Mesh& mesh) {
    return countAscImage(image, mesh) && allocateMeshArrays(mesh, false) && readAscImage(image, mesh);
}

TEST(SceneAsc, NumberConversions) {
    // Parsing stops at the first character that does not belong to the number, and an exponent is
    // such a character: 1.5e3 gives 1.5. Fraction digits past the seventh are cut, not rounded, so
    // 0.12345678 gives 0.1234567. A lone minus gives negative zero.
    struct FloatCase {
        const char* text;
        float value;
    } floats[] = {
        {"-1.25", -1.25f}, {"0.5 Y", 0.5f}, {"12\r\n", 12.0f}, {".75", 0.75f}, {"1.5e3", 1.5f},
        {"3.14159265358", 3.1415926f},  // seven fraction digits are read
        {"0.12345678", 0.1234567f}, {"-", -0.0f}, {"7.", 7.0f},
    };
    for (const FloatCase& c : floats) {
        const float got = parseFloat(c.text);
        EXPECT_EQ(got, c.value) << c.text;
        // The comparison above takes -0 and 0 as equal, so the sign is checked separately.
        EXPECT_EQ(std::signbit(got), std::signbit(c.value)) << c.text;
    }
    EXPECT_EQ(parseUnsigned("0"), 0u);
    EXPECT_EQ(parseUnsigned("123abc"), 123u);
    EXPECT_EQ(parseUnsigned("999999999"), 999999999u);

    // The number is appended to text ending in two spaces, and a minus takes the place of the
    // second one. A fraction that ends within six digits is written short, with at least one digit
    // (2.0, -3.75); one that runs on gets six, so 0.1f becomes 0.100000. The last value, 2 to the
    // power 32, is too large for a 32-bit integer.
    struct FormatCase {
        float value;
        const char* text;  // after the template's two spaces
    } formats[] = {
        {2.0f, "  2.0"},        {0.5f, "  0.5"},           {-3.75f, " -3.75"},
        {123.456f, "  123.456001"}, {0.1f, "  0.100000"}, {0.0000001f, "  0.000000"},
        {-0.0f, " -0.0"},       {-12.5f, " -12.5"},        {4294967296.0f, "  4294967296.0"},
    };
    for (const FormatCase& c : formats) {
        std::string text = "  ";
        formatFloat(text, c.value);
        EXPECT_EQ(text, c.text) << c.value;
    }
    std::string numbers;
    // Zero must still produce one digit.
    formatUnsigned(numbers, 0);
    numbers += ',';
    formatUnsigned(numbers, 65535);
    EXPECT_EQ(numbers, "0,65535");
}

TEST(SceneAsc, ExportedCubeReadsWhateverTheSpacingAndOtherLines) {
    ObjectImage image;
    ASSERT_TRUE(readWholeFile(OSTREVAN_SOURCE_DIR "/tests/data/scene_cube.asc", image.bytes));
    image.size = static_cast<std::uint32_t>(image.bytes.size());
    Mesh mesh;
    ASSERT_TRUE(parse(image, mesh));
    ASSERT_EQ(mesh.vertexCount, 8);
    ASSERT_EQ(mesh.triangleCount, 12);
    EXPECT_EQ(mesh.vertices[0].x, -1.25f);
    EXPECT_EQ(mesh.vertices[0].y, 0.5f);
    EXPECT_EQ(mesh.vertices[0].z, 12.0f);
    EXPECT_EQ(mesh.vertices[3].x, 1.0f);
    EXPECT_EQ(mesh.vertices[3].y, 1.0f);
    EXPECT_EQ(mesh.vertices[7].z, 1.1234567f);
    const Triangle expected[12] = {{{0, 2, 3}}, {{3, 1, 0}}, {{4, 5, 7}}, {{7, 6, 4}},
                                   {{0, 1, 5}}, {{5, 4, 0}}, {{1, 3, 7}}, {{7, 5, 1}},
                                   {{3, 2, 6}}, {{6, 7, 3}}, {{2, 0, 4}}, {{4, 6, 2}}};
    for (int t = 0; t < 12; ++t)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(mesh.triangles[t].v[k], expected[t].v[k]) << t;
}

TEST(SceneAsc, FaceLineTakesTheThreeIndicesAndIgnoresTheFlags) {
    std::string text = "Tri-mesh, Vertices: 13 Faces: 8\nVertex list:\n";
    for (int i = 0; i < 13; ++i) text += "Vertex " + std::to_string(i) + ": X: 1 Y: 2 Z: 3\n";
    text += "Face list:\n";
    // The last face has two-digit indices and edge flags whose labels also contain A, B and C;
    // taking the flags for indices would give 1, 0, 1 instead of 10, 11, 12. Faces 0 and 1 name a
    // corner twice and are accepted all the same.
    for (int j = 0; j < 8; ++j)
        text += j == 7 ? "Face 7:  A:10  B:11 C:12 AB:1 BC:0 CA:1\nSmoothing: 9\n"
                       : "Face " + std::to_string(j) + ": A:0 B:1 C:" + std::to_string(j) + "\n";
    Mesh mesh;
    ASSERT_TRUE(parse(imageOf(text), mesh));
    EXPECT_EQ(mesh.triangles[7].v[0], 10);
    EXPECT_EQ(mesh.triangles[7].v[1], 11);
    EXPECT_EQ(mesh.triangles[7].v[2], 12);
    // Face lines ending right after c with a bare LF still yield every face in order.
    for (int j = 0; j < 7; ++j) EXPECT_EQ(mesh.triangles[j].v[2], j);
    EXPECT_EQ(mesh.vertices[12].z, 3.0f);
}

TEST(SceneAsc, WrittenTextIsTheTemplateAndReadsBack) {
    Mesh mesh;
    mesh.vertexCount = 3;
    mesh.triangleCount = 1;
    ASSERT_TRUE(allocateMeshArrays(mesh, false));
    mesh.screenVertices[0] = {-12.5f, 300.0f, 0.25f};
    mesh.screenVertices[1] = {1.0f, -2.0f, 0.1f};
    mesh.screenVertices[2] = {640.375f, 480.5f, -0.0f};
    mesh.triangles[0] = {{2, 0, 1}};
    const std::string expected =
        "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\r\n"
        "Named Object: \"Object01\"\r\n"
        "Tri-mesh, Vertices:  3  Faces:  1  \r\n"
        "Vertex list: \r\n"
        "Vertex  0 :  X: -12.5 Y:  300.0 Z:  0.25\r\n"
        "Vertex  1 :  X:  1.0 Y: -2.0 Z:  0.100000\r\n"
        "Vertex  2 :  X:  640.375 Y:  480.5 Z: -0.0\r\n"
        "Face list: \r\n"
        "Face 0 :    A: 2  B:  0 C: 1  AB:1 BC:1 CA:1  \r\n"
        "Material:\"r0g0b255a255\"\r\n";
    const std::string text = buildAscText(mesh, mesh.screenVertices);
    EXPECT_EQ(text, expected);

    Mesh back;
    ASSERT_TRUE(parse(imageOf(text), back));
    ASSERT_EQ(back.vertexCount, 3);
    ASSERT_EQ(back.triangleCount, 1);
    for (int i = 0; i < 3; ++i) {
        // The text keeps at most six fraction digits, so unlike the 3DS round trip this one is
        // compared with a tolerance: 0.1f is written as 0.100000.
        EXPECT_NEAR(back.vertices[i].x, mesh.screenVertices[i].x, 1e-6);
        EXPECT_NEAR(back.vertices[i].y, mesh.screenVertices[i].y, 1e-6);
        EXPECT_NEAR(back.vertices[i].z, mesh.screenVertices[i].z, 1e-6);
        EXPECT_EQ(back.triangles[0].v[i], mesh.triangles[0].v[i]);
    }
}

TEST(SceneAsc, MalformedTextIsRejected) {
    const std::string head = "Tri-mesh, Vertices: 3 Faces: 1\nVertex list:\n";
    const std::string vertices = "Vertex 0: X: 0 Y: 0 Z: 0\nVertex 1: X: 1 Y: 0 Z: 0\nVertex 2: X: 0 Y: 1 Z: 0\n";
    const std::string good = head + vertices + "Face list:\nFace 0: A:0 B:1 C:2\n";
    // Digits are limited as well as values: the index 0000000002 is refused although 2 is in
    // range. Sixty nines exceed the largest float, about 3.4e38. The first 20 characters of head
    // end just before its vertex count, which lets the zero-faces case supply its own counts.
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"no Vertices word", "Tri-mesh, Verts: 3 Faces: 1\n"},
        {"no digit after Vertices", "Tri-mesh, Vertices:"},
        {"no Face after the count", "Tri-mesh, Vertices: 3\nVertex list:\n" + vertices},
        {"zero vertices", "Vertices: 0 Faces: 1\nVertex list:\nFace list:\nFace 0: A:0 B:0 C:0\n"},
        {"zero faces", head.substr(0, 20) + "3 Faces: 0\nVertex list:\n" + vertices + "Face list:\n"},
        {"ten-digit count", "Vertices: 0000000003 Faces: 1\n" + vertices + "Face list:\nFace 0: A:0 B:1 C:2\n"},
        {"fewer vertices than announced", head + "Vertex 0: X: 0 Y: 0 Z: 0\nFace list:\nFace 0: A:0 B:1 C:2\n"},
        {"a Z letter missing", head + "Vertex 0: X: 0 Y: 0 Z: 0\nVertex 1: X: 1 Y: 0\nVertex 2: X: 0 Y: 1\n"},
        {"coordinate past the float range", head + "Vertex 0: X: 0 Y: 0 Z: " + std::string(60, '9') +
                                                "\nVertex 1: X: 1 Y: 0 Z: 0\nVertex 2: X: 0 Y: 1 Z: 0\nFace list:\nFace 0: A:0 B:1 C:2\n"},
        {"no face entry", head + vertices + "Face list:\n"},
        {"index at the vertex count", head + vertices + "Face list:\nFace 0: A:0 B:1 C:3\n"},
        {"ten-digit index", head + vertices + "Face list:\nFace 0: A:0 B:1 C:0000000002\n"},
        {"text ends after an index", head + vertices + "Face list:\nFace 0: A:0 B:1"},
    };
    {
        Mesh mesh;
        // Without this, a fault in the shared base text could make the refusals below pass for the
        // wrong reason.
        ASSERT_TRUE(parse(imageOf(good), mesh)) << "the base text must be accepted";
    }
    for (const Case& c : cases) {
        Mesh mesh;
        EXPECT_FALSE(parse(imageOf(c.text), mesh)) << c.name;
    }
}

// Counts past 16 bits are taken, but not more entries than the text has room for (each begins
// with its own four-byte "Vert" or "Face"), so a short text cannot ask for gigabytes.
TEST(SceneAsc, CountsAreBoundByTheRoomInTheText) {
    const std::string head = "Vertices: 70000 Faces: 70001\n";
    struct Case {
        std::size_t size;
        bool accepted;
    } cases[] = {{4 * 70001, true}, {4 * 70001 - 1, false}};
    // The limit applies to each count separately: 280004 bytes are enough for 70001 faces, though
    // both lists together would need 560004. Spaces pad the text to the exact size, so it holds no
    // entries and only the counting step is run. One byte less refuses the text and leaves both
    // counts at zero.
    for (const Case& c : cases) {
        Mesh mesh;
        EXPECT_EQ(countAscImage(imageOf(head + std::string(c.size - head.size(), ' ')), mesh), c.accepted) << c.size;
        EXPECT_EQ(mesh.vertexCount, c.accepted ? 70000u : 0u);
        EXPECT_EQ(mesh.triangleCount, c.accepted ? 70001u : 0u);
    }
    Mesh huge;
    // Nine digits pass as a number, but that many entries would need almost 4 GB of text and this
    // one has 29 bytes.
    EXPECT_FALSE(countAscImage(imageOf("Vertices: 999999999 Faces: 1\n"), huge));
}

}  // namespace
}  // namespace ostrevan
