// Writes the sample objects in samples/ and the seed corpora in fuzz/corpus/ with the project's
// own writers and the tests' file makers. Run from the repository root after building the library:
//   g++ -std=c++20 -O2 -msse3 -ffp-contract=off -Isrc -Itests -Ifuzz $(sdl2-config --cflags) \
//       tools/make_samples.cpp build/release/libostrevan_lib.a -lSDL2 -lSDL2_image -lassimp -lpng \
//       -o build/make_samples && build/make_samples
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "scene/file_3ds.h"
#include "scene/file_asc.h"
#include "scene/vectors.h"
#include "image_files.h"
#include "mesh_files.h"
#include "scene_bytes.h"
#include "scene_chunks.h"

namespace {

using namespace ostrevan;

struct Solid {
    std::vector<Vec3> vertices;
    std::vector<Triangle> triangles;
};

// Adds the triangle wound so that its normal points away from the origin (the solids are
// centred there and convex).
void addOutward(Solid& solid, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const Vec3 pa = solid.vertices[a], pb = solid.vertices[b], pc = solid.vertices[c];
    const Vec3 n = vec3Cross(vec3Sub(pb, pa), vec3Sub(pc, pb));
    if (vec3Dot(n, pa) < 0.0f) std::swap(b, c);
    solid.triangles.push_back({{a, b, c}});
}

Solid cube() {
    Solid s;
    for (int i = 0; i < 8; ++i)
        s.vertices.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
    // Each side is the four corners with one coordinate bit fixed, in cyclic order.
    for (int axis = 0; axis < 3; ++axis) {
        for (int side = 0; side < 2; ++side) {
            const int bit = 1 << axis, u = 1 << ((axis + 1) % 3), v = 1 << ((axis + 2) % 3);
            const int base = side ? bit : 0;
            const std::uint32_t q[4] = {static_cast<std::uint32_t>(base), static_cast<std::uint32_t>(base | u),
                                        static_cast<std::uint32_t>(base | u | v), static_cast<std::uint32_t>(base | v)};
            addOutward(s, q[0], q[1], q[2]);
            addOutward(s, q[0], q[2], q[3]);
        }
    }
    return s;
}

// The twelve points (0, ±1, ±phi) and their cyclic permutations; the faces are the triples whose
// three edges all have length 2.
Solid icosahedron() {
    Solid s;
    const float phi = (1.0f + std::sqrt(5.0f)) / 2.0f;
    for (int i = 0; i < 4; ++i) {
        const float a = i & 1 ? 1.0f : -1.0f, b = i & 2 ? phi : -phi;
        s.vertices.push_back({0, a, b});
        s.vertices.push_back({a, b, 0});
        s.vertices.push_back({b, 0, a});
    }
    const auto edge = [&](int i, int j) {
        const Vec3 d = vec3Sub(s.vertices[i], s.vertices[j]);
        return std::fabs(vec3Dot(d, d) - 4.0f) < 1e-3f;
    };
    for (int i = 0; i < 12; ++i)
        for (int j = i + 1; j < 12; ++j)
            for (int k = j + 1; k < 12; ++k)
                if (edge(i, j) && edge(j, k) && edge(i, k))
                    addOutward(s, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j),
                               static_cast<std::uint32_t>(k));
    return s;
}

// The writers take the last frame's positions, so the solid goes into screenVertices.
struct SolidMesh {
    Mesh mesh;
    explicit SolidMesh(const Solid& solid) {
        mesh.vertexCount = static_cast<std::uint32_t>(solid.vertices.size());
        mesh.triangleCount = static_cast<std::uint32_t>(solid.triangles.size());
        if (!allocateMeshArrays(mesh, false)) std::abort();
        for (std::size_t i = 0; i < solid.vertices.size(); ++i) mesh.screenVertices[i] = solid.vertices[i];
        for (std::size_t t = 0; t < solid.triangles.size(); ++t) mesh.triangles[t] = solid.triangles[t];
    }
    ~SolidMesh() { releaseMeshArrays(mesh, false); }
};

bool put(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    return writeWholeFile(path, bytes.data(), bytes.size());
}

bool put(const std::string& path, const std::string& text) {
    return writeWholeFile(path, text.data(), text.size());
}

}  // namespace

int main() {
    namespace fs = std::filesystem;
    using namespace ostrevan::chunks;
    const std::string seeds3ds = "fuzz/corpus/object_3ds/", seedsAsc = "fuzz/corpus/object_asc/";
    fs::create_directories("samples");
    fs::create_directories(seeds3ds);
    fs::create_directories(seedsAsc);
    const SolidMesh cubeMesh(cube()), icoMesh(icosahedron());
    bool ok = write3dsFile(cubeMesh.mesh, "samples/cube.3ds") &&
              write3dsFile(icoMesh.mesh, "samples/icosahedron.3ds") &&
              writeAscFile(cubeMesh.mesh, "samples/cube.asc") &&
              writeAscFile(icoMesh.mesh, seedsAsc + "icosahedron.asc") &&
              write3dsFile(cubeMesh.mesh, seeds3ds + "cube.3ds") &&
              writeAscFile(cubeMesh.mesh, seedsAsc + "cube.asc");
    const Bytes triangle = triangleMesh(join({vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), faceList({{{0, 1, 2}}})}));
    ok = ok && put(seeds3ds + "features.3ds", featureFile()) &&
         put(seeds3ds + "triangle.3ds", mainChunk(editor(namedObject("t", triangle)))) &&
         put(seeds3ds + "length_off.3ds", mainChunk(editor(namedObject("t", triangle)), 1)) &&
         put(seeds3ds + "light_only.3ds", mainChunk(editor(namedObject("l", chunk(0x4600, Bytes(12, 0))))));
    ok = ok && put(seedsAsc + "triangle.asc",
                   std::string("Tri-mesh, Vertices: 3 Faces: 1\nVertex list:\nVertex 0: X: 0 Y: 0 Z: 0\n"
                               "Vertex 1: X: -1.5 Y: 0 Z: 0\nVertex 2: X: 0 Y: .25 Z: 0\nFace list:\n"
                               "Face 0: A:0 B:1 C:2 AB:1 BC:1 CA:1\nSmoothing: 1\n"));

    // The scene joiner's seeds: the test box shown by two nodes, and three of its triangles as
    // a fan moved the other way.
    const std::string seedsScene = "fuzz/corpus/scene_join/", seedsImage = "fuzz/corpus/image_texture/";
    fs::create_directories(seedsScene);
    fs::create_directories(seedsImage);
    std::vector<aiVector3D> boxCorners;
    for (const Vec3& p : mesh_files::kBoxCorners) boxCorners.emplace_back(p.x, p.y, p.z);
    std::vector<std::array<unsigned, 3>> boxTriangles;
    mesh_files::forEachBoxTriangle([&](int a, int b, int c) {
        boxTriangles.push_back({unsigned(a), unsigned(b), unsigned(c)});
    });
    ok = ok && put(seedsScene + "box_twice.bin", scene_bytes::bytesOfScene(boxCorners, boxTriangles, 10.0f)) &&
         put(seedsScene + "fan.bin", scene_bytes::bytesOfScene(boxCorners, {{0, 1, 2}, {0, 2, 3}, {0, 3, 7}}, -2.5f));
    // The image decoder's seeds: a few pixels in each format.
    const image_files::Pattern ramp = [](int x, int y) {
        return image_files::Rgb{static_cast<std::uint8_t>(60 * x), static_cast<std::uint8_t>(80 * y), 90};
    };
    ok = ok && image_files::saveImage(seedsImage + "ramp.png", image_files::Written::Png, 4, 3, ramp) &&
         image_files::saveImage(seedsImage + "ramp.bmp", image_files::Written::Bmp, 4, 3, ramp) &&
         image_files::saveImage(seedsImage + "ramp.jpg", image_files::Written::Jpeg, 4, 3, ramp) &&
         put(seedsImage + "ramp.tga", image_files::tgaBytes(4, 3, ramp)) &&
         put(seedsImage + "two_frames.gif", image_files::gifBytes());
    std::fputs(ok ? "samples and seeds written\n" : "a write failed\n", stderr);
    return ok ? 0 : 1;
}
