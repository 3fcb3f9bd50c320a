// The file's own look in the running program: one small file per source of colour, checked by
// the colours of the picture; M and back; an image that is missing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "image_files.h"
#include "program_run.h"

namespace ostrevan {
namespace {

// Binary mode keeps line ends and image bytes unchanged. The temporary stream closes when the
// statement ends, so the file is complete before a program run opens it.
void writeFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Gives back the raw bytes, so a PNG can be embedded as it is on disk. A file that cannot be
// opened yields an empty string.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Turns each three bytes into four digits of six bits. A last group of one byte gives two digits
// and "==", one of two bytes gives three digits and "=": "M" is 0x4D0000 in n and becomes "TQ==".
std::string base64(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        // Bytes past the end count as zero, which pads the last group. The cast through
        // std::uint8_t matters: where char is signed, a byte such as 0x89 would otherwise be
        // sign-extended and spill over the other bits of n.
        const auto byte = [&](std::size_t k) { return k < left ? std::uint32_t{static_cast<std::uint8_t>(bytes[i + k])} : 0u; };
        const std::uint32_t n = byte(0) << 16 | byte(1) << 8 | byte(2);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += left > 1 ? digits[(n >> 6) & 63] : '=';
        out += left > 2 ? digits[n & 63] : '=';
    }
    return out;
}

// A square from (-1, -1) to (1, 1) facing the viewer, as glTF with the image inside as a data URI.
std::string squareGltf(const std::string& png) {
    std::string buffer;
    // Appends the floats as they lie in memory. glTF buffers are little-endian, so this relies on
    // a little-endian host.
    const auto floats = [&](std::initializer_list<float> values) {
        for (float v : values) buffer.append(reinterpret_cast<const char*>(&v), 4);
    };
    floats({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0});  // 48 bytes of positions
    // glTF places the origin of texture coordinates at the image's upper left, so v runs against
    // y: the lower left corner (-1, -1) gets (0, 1).
    floats({0, 1, 1, 1, 1, 0, 0, 0});                  // 32 bytes of texture coordinates
    // Two triangles share the diagonal from corner 0 to corner 2. The six 16-bit indices take 12
    // bytes from offset 80 (48 + 32), which makes 92 in all; the JSON below repeats these offsets
    // and lengths and must change with them.
    for (std::uint16_t i : {0, 1, 2, 0, 2, 3}) buffer.append(reinterpret_cast<const char*>(&i), 2);
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],
"meshes":[{"primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1},"indices":2,"material":0}]}],
"materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}],
"textures":[{"source":0}],"images":[{"uri":"data:image/png;base64,)" +
           base64(png) + R"("}],
"buffers":[{"byteLength":92,"uri":"data:application/octet-stream;base64,)" +
           base64(buffer) + R"("}],
"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":48},{"buffer":0,"byteOffset":48,"byteLength":32},
{"buffer":0,"byteOffset":80,"byteLength":12}],
"accessors":[{"bufferView":0,"componentType":5126,"count":4,"type":"VEC3","min":[-1,-1,0],"max":[1,1,0]},
{"bufferView":1,"componentType":5126,"count":4,"type":"VEC2"},
{"bufferView":2,"componentType":5123,"count":6,"type":"SCALAR"}]})";
}

// The corners run counter-clockwise, and each vt has the same number as its corner. Faces and
// materials are left to the tests; OBJ counts from 1, so vertices appended after this text start
// at 5.
constexpr char kSquareObj[] = "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";

// The picture: a 256 x 256 viewport below the 30-row strip.
constexpr char kScreen[] = "--screen 656x356";
// Rows count from the top of the whole picture, so the strip's 30 rows are added to y only.
constexpr int kCentreX = 128, kCentreY = 30 + 128;

struct Shot {
    std::vector<std::uint32_t> pixels;
    unsigned width = 0, height = 0;
    // An empty picture answers 0xdead, which near() rejects for the colours wanted here, so a
    // failed read cannot pass as a match. There is no other bounds check: x must be below width
    // and y below height.
    std::uint32_t at(int x, int y) const { return pixels.empty() ? 0xdeadu : pixels[y * width + x]; }
};

Shot readShot(const fs::path& path) {
    Shot s;
    s.pixels = readPng(path, s.width, s.height);
    return s;
}

// True when each channel of the 0x00RRGGBB pixel is near the wanted one: a face turned to the
// viewer is lit fully.
bool near(std::uint32_t pixel, std::uint32_t want) {
    for (int shift : {0, 8, 16}) {
        const int got = (pixel >> shift) & 0xff, wanted = (want >> shift) & 0xff;
        // Channels are compared one by one, so a surplus in one cannot hide a lack in another.
        // Wanted 255 accepts 215 and up, wanted 0 accepts up to 40.
        if (got < wanted - 40 || got > wanted + 40) return false;
    }
    return true;
}

TEST_F(EndToEnd, EachSourceOfColourShowsInTheFilesOwnLook) {
    ASSERT_TRUE(image_files::saveImage((folder / "cyan.png").string(), image_files::Written::Png, 4, 4,
                                       [](int, int) { return image_files::Rgb{0, 255, 255}; }));
    // Must exist before square.gltf is written below, since its bytes are embedded there. Both
    // images have a single colour, so it does not matter which texel is sampled.
    ASSERT_TRUE(image_files::saveImage((folder / "magenta.png").string(), image_files::Written::Png, 3, 2,
                                       [](int, int) { return image_files::Rgb{255, 0, 255}; }));
    writeFile(folder / "two.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n");
    // Vertices 5 and 6 split the square at x = 0: face 1 5 6 4 is the red left half, face 5 2 3 6
    // the blue right half.
    writeFile(folder / "two.obj", std::string("mtllib two.mtl\n") + kSquareObj +
                                      "v 0 -1 0\nv 0 1 0\nusemtl red\nf 1 5 6 4\nusemtl blue\nf 5 2 3 6\n");
    writeFile(folder / "green.ply",
              "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
              "property uchar red\nproperty uchar green\nproperty uchar blue\nelement face 1\n"
              "property list uchar int vertex_indices\nend_header\n"
              "-1 -1 0 0 255 0\n1 -1 0 0 255 0\n1 1 0 0 255 0\n-1 1 0 0 255 0\n4 0 1 2 3\n");
    writeFile(folder / "square.gltf", squareGltf(readFile(folder / "magenta.png")));
    // Kd is a grey here, so cyan can come only from the image.
    writeFile(folder / "cyan.mtl", "newmtl c\nKd 0.8 0.8 0.8\nmap_Kd cyan.png\n");
    writeFile(folder / "cyan.obj", std::string("mtllib cyan.mtl\n") + kSquareObj + "usemtl c\nf 1/1 2/2 3/3 4/4\n");
    const struct {
        const char* file;
        int dx;  // from the centre
        std::uint32_t colour;
    } cases[] = {
        {"two.obj", -40, 0xff0000}, {"two.obj", 40, 0x0000ff}, {"green.ply", 0, 0x00ff00},
        {"square.gltf", 0, 0xff00ff}, {"cyan.obj", 0, 0x00ffff},
    };
    for (const auto& c : cases) {
        const ProgramRun run =
            runProgram(std::string(kScreen) + " --headless --script - " + c.file, "key F11\nframes 2\nshot s.png\nstatus\n",
                       folder);
        // Every case writes the same s.png, so a failed run has to stop the test before the
        // picture of the case before it is judged.
        ASSERT_EQ(run.status, 0) << c.file << run.output;
        EXPECT_NE(run.output.find("The file's own look |"), std::string::npos) << c.file << run.output;
        const std::uint32_t pixel = readShot(folder / "s.png").at(kCentreX + c.dx, kCentreY);
        EXPECT_TRUE(near(pixel, c.colour)) << c.file << " at " << c.dx << ": " << std::hex << pixel;
    }
}

TEST_F(EndToEnd, MShowsTheModelAndBackTheSameLook) {
    writeFile(folder / "green.mtl", "newmtl g\nKd 0 1 0\n");
    writeFile(folder / "green.obj", std::string("mtllib green.mtl\n") + kSquareObj + "usemtl g\nf 1 2 3 4\n");
    // The status is asked for while the model is showing, between the two presses of M, so the
    // output must carry the model's name.
    const ProgramRun run = runProgram(std::string(kScreen) + " --headless --script - green.obj",
                                      "key F11\nframes 2\nshot look.png\nkey M\nframes 2\nshot model.png\nstatus\n"
                                      "key M\nframes 2\nshot again.png\n",
                                      folder);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Real Phongs Shading | green.obj"), std::string::npos) << run.output;
    const Shot look = readShot(folder / "look.png"), model = readShot(folder / "model.png"),
               again = readShot(folder / "again.png");
    // Two empty pictures would compare equal below, so the first one must hold pixels.
    ASSERT_FALSE(look.pixels.empty());
    EXPECT_TRUE(near(look.at(kCentreX, kCentreY), 0x00ff00));
    // The viewport's rows: the strip above is painted black once the name changes.
    const auto viewport = [](const Shot& shot) {
        return std::vector<std::uint32_t>(shot.pixels.begin() + 30 * shot.width, shot.pixels.end());
    };
    // Shows that M changed the picture; without it the next check would also pass if M did
    // nothing.
    EXPECT_NE(viewport(model), viewport(look));
    EXPECT_EQ(viewport(again), viewport(look));
}

TEST_F(EndToEnd, AMissingImageIsNamedAndItsMaterialKeepsItsColour) {
    // nowhere.png is never created. Green comes from Kd alone, so a green centre shows that the
    // material fell back to its own colour, and the run still ends with status 0.
    writeFile(folder / "lost.mtl", "newmtl g\nKd 0 1 0\nmap_Kd nowhere.png\n");
    writeFile(folder / "lost.obj", std::string("mtllib lost.mtl\n") + kSquareObj + "usemtl g\nf 1/1 2/2 3/3 4/4\n");
    const ProgramRun run =
        runProgram(std::string(kScreen) + " --headless --script - lost.obj", "key F11\nframes 2\nshot s.png\nstatus\n",
                   folder);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("image nowhere.png: not found"), std::string::npos) << run.output;
    EXPECT_TRUE(near(readShot(folder / "s.png").at(kCentreX, kCentreY), 0x00ff00));
}

}  // namespace
}  // namespace ostrevan
