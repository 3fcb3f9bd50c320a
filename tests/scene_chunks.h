#pragma once
// Builds 3DS chunk structures byte by byte for tests and seed files: each helper returns the
// little-endian bytes of one piece, and chunk() puts a header with the right length before them.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "scene/vec3.h"

namespace ostrevan::chunks {

using Bytes = std::vector<std::uint8_t>;

inline Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline Bytes u16(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}

inline Bytes u32(std::uint32_t value) { return join({u16(value & 0xffff), u16(value >> 16)}); }

inline Bytes f32(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return u32(bits);
}

// A chunk whose length field is its true length plus `lengthError`.
inline Bytes chunk(std::uint16_t id, const Bytes& body, int lengthError = 0) {
    return join({u16(id), u32(static_cast<std::uint32_t>(6 + body.size() + lengthError)), body});
}

inline Bytes vertexList(const std::vector<Vec3>& vertices) {
    Bytes body = u16(static_cast<std::uint32_t>(vertices.size()));
    for (const Vec3& v : vertices)
        for (float f : {v.x, v.y, v.z}) {
            const Bytes b = f32(f);
            body.insert(body.end(), b.begin(), b.end());
        }
    return chunk(0x4110, body);
}

// Faces a, b, c with the flags word 7; `subChunks` follow the records inside the list.
inline Bytes faceList(const std::vector<Triangle>& faces, const Bytes& subChunks = {}) {
    Bytes body = u16(static_cast<std::uint32_t>(faces.size()));
    for (const Triangle& t : faces) body = join({body, u16(t.v[0]), u16(t.v[1]), u16(t.v[2]), u16(7)});
    return chunk(0x4120, join({body, subChunks}));
}

inline Bytes namedObject(const std::string& name, const Bytes& body) {
    Bytes named(name.begin(), name.end());
    named.push_back(0);
    return chunk(0x4000, join({named, body}));
}

inline Bytes triangleMesh(const Bytes& body) { return chunk(0x4100, body); }
inline Bytes editor(const Bytes& body) { return chunk(0x3d3d, body); }
inline Bytes mainChunk(const Bytes& body, int lengthError = 0) {
    return chunk(0x4d4d, body, lengthError);
}

// A file as other tools write it: version, mesh version, a material, a camera and a light
// object, two meshes (4 and 5 vertices) with mapping coordinates and local axes between their
// lists, material groups and smoothing groups inside the face lists, and keyframer data after
// the editor chunk.
inline Bytes featureFile() {
    const Bytes material = chunk(0xafff, chunk(0xa000, Bytes{'R', 'e', 'd', 0}));
    const Bytes camera = namedObject("Camera01", chunk(0x4700, Bytes(32, 0)));
    const Bytes light = namedObject("Light01", chunk(0x4600, join({f32(1), f32(2), f32(3)})));
    const Bytes mapping = chunk(0x4140, join({u16(1), f32(0.5f), f32(0.25f)}));
    const Bytes axes = chunk(0x4160, Bytes(48, 0));
    const Bytes groups = join({chunk(0x4130, join({Bytes{'R', 'e', 'd', 0}, u16(1), u16(0)})),
                               chunk(0x4150, join({u32(1), u32(2)}))});
    const Bytes first = namedObject(
        "Box", triangleMesh(join({vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-0.0f, 1e-30f, -3.5f}}),
                                  mapping, axes, faceList({{{0, 1, 2}}, {{0, 2, 3}}}, groups)})));
    const Bytes second = namedObject(
        "Pyramid", triangleMesh(join({vertexList({{5, 5, 5}, {6, 5, 5}, {5, 6, 5}, {5, 5, 6}, {7, 7, 7}}),
                                      faceList({{{0, 1, 2}}, {{1, 3, 4}}, {{4, 3, 2}}}, groups), axes})));
    const Bytes keyframer = chunk(0xb000, chunk(0xb002, chunk(0xb010, Bytes{'B', 'o', 'x', 0, 0, 0})));
    return mainChunk(join({chunk(0x0002, u32(3)),
                           editor(join({chunk(0x3d3e, u32(3)), material, camera, first, light, second})),
                           keyframer}));
}

// A sphere of stacks x slices cells, two triangles each (the cells at the poles degenerate), as
// a file of `bands` named objects "band0" ... that each hold a run of whole rows, like the
// exports of large models; every object needs at most 65535 vertices and faces. The triangles
// face outwards.
inline Bytes sphereFile(int stacks, int slices, int bands) {
    constexpr double kPi = 3.14159265358979323846;
    Bytes objects;
    const auto put = [](Bytes& out, std::uint32_t value, int bytes) {
        for (int k = 0; k < bytes; ++k) out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
    };
    for (int band = 0; band < bands; ++band) {
        const int first = stacks * band / bands, last = stacks * (band + 1) / bands;
        const std::uint32_t rows = static_cast<std::uint32_t>(last - first), width = static_cast<std::uint32_t>(slices + 1);
        Bytes vertices, faces;
        put(vertices, (rows + 1) * width, 2);
        for (int i = first; i <= last; ++i)
            for (int j = 0; j <= slices; ++j) {
                const double theta = kPi * i / stacks, phi = 2 * kPi * j / slices;
                for (double c : {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)}) {
                    const float f = static_cast<float>(c);
                    std::uint32_t bits;
                    std::memcpy(&bits, &f, sizeof bits);
                    put(vertices, bits, 4);
                }
            }
        put(faces, 2 * rows * static_cast<std::uint32_t>(slices), 2);
        for (std::uint32_t i = 0; i < rows; ++i)
            for (std::uint32_t j = 0; j < static_cast<std::uint32_t>(slices); ++j) {
                const std::uint32_t a = i * width + j, b = a + 1, c = a + width, d = c + 1;
                for (std::uint32_t index : {a, c, b, 0u, b, c, d, 0u}) put(faces, index, 2);
            }
        objects = join({objects, namedObject("band" + std::to_string(band),
                                             triangleMesh(join({chunk(0x4110, vertices), chunk(0x4120, faces)})))});
    }
    return mainChunk(editor(objects));
}

}  // namespace ostrevan::chunks
