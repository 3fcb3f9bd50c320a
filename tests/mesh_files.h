#pragma once
// Small mesh files of the common formats, written by the tests themselves: the box from (0, 0, 0)
// to (2, 4, 6) with 8 corners and 12 triangles (six quads where the format has polygons).
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "scene/vec3.h"

namespace ostrevan::mesh_files {

inline constexpr Vec3 kBoxCorners[8] = {{0, 0, 0}, {2, 0, 0}, {2, 4, 0}, {0, 4, 0},
                                        {0, 0, 6}, {2, 0, 6}, {2, 4, 6}, {0, 4, 6}};
// Outward-facing quads (counter-clockwise seen from outside), corner numbers from 0.
inline constexpr int kBoxQuads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                        {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};

inline std::string corner(int i) {
    const Vec3 p = kBoxCorners[i];
    return std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z);
}

inline std::string boxObj() {
    std::string text = "# box\no box\n";
    for (int i = 0; i < 8; ++i) text += "v " + corner(i) + "\n";
    for (const auto& q : kBoxQuads)
        text += "f " + std::to_string(q[0] + 1) + " " + std::to_string(q[1] + 1) + " " +
                std::to_string(q[2] + 1) + " " + std::to_string(q[3] + 1) + "\n";
    return text;
}

inline std::string boxOff() {
    std::string text = "OFF\n8 6 0\n";
    for (int i = 0; i < 8; ++i) text += corner(i) + "\n";
    for (const auto& q : kBoxQuads)
        text += "4 " + std::to_string(q[0]) + " " + std::to_string(q[1]) + " " +
                std::to_string(q[2]) + " " + std::to_string(q[3]) + "\n";
    return text;
}

inline std::string boxPly() {
    std::string text =
        "ply\nformat ascii 1.0\nelement vertex 8\nproperty float x\nproperty float y\n"
        "property float z\nelement face 6\nproperty list uchar int vertex_indices\nend_header\n";
    for (int i = 0; i < 8; ++i) text += corner(i) + "\n";
    for (const auto& q : kBoxQuads)
        text += "4 " + std::to_string(q[0]) + " " + std::to_string(q[1]) + " " +
                std::to_string(q[2]) + " " + std::to_string(q[3]) + "\n";
    return text;
}

// The 12 triangles of the quads, as corner triples.
template <typename Visit>
void forEachBoxTriangle(Visit visit) {
    for (const auto& q : kBoxQuads) {
        visit(q[0], q[1], q[2]);
        visit(q[0], q[2], q[3]);
    }
}

inline std::string boxStlText() {
    std::string text = "solid box\n";
    forEachBoxTriangle([&](int a, int b, int c) {
        text += "facet normal 0 0 0\nouter loop\nvertex " + corner(a) + "\nvertex " + corner(b) +
                "\nvertex " + corner(c) + "\nendloop\nendfacet\n";
    });
    return text + "endsolid box\n";
}

inline void putFloat(std::string& out, float value) {
    char bytes[4];
    std::memcpy(bytes, &value, 4);
    out.append(bytes, 4);
}

inline void putU32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i) & 0xff);
}

inline std::string boxStlBinary() {
    std::string out(80, ' ');
    putU32(out, 12);
    forEachBoxTriangle([&](int a, int b, int c) {
        for (int i = 0; i < 3; ++i) putFloat(out, 0.0f);
        for (int v : {a, b, c}) {
            putFloat(out, kBoxCorners[v].x);
            putFloat(out, kBoxCorners[v].y);
            putFloat(out, kBoxCorners[v].z);
        }
        out += std::string(2, '\0');
    });
    return out;
}

// The glTF buffer: 8 positions (float32), then 36 indices (uint16).
inline std::string boxGltfBuffer() {
    std::string out;
    for (const Vec3& p : kBoxCorners) {
        putFloat(out, p.x);
        putFloat(out, p.y);
        putFloat(out, p.z);
    }
    forEachBoxTriangle([&](int a, int b, int c) {
        for (int v : {a, b, c}) {
            out += static_cast<char>(v);
            out += '\0';
        }
    });
    return out;
}

// A glTF 2.0 document whose buffer is the file bufferUri; one node per entry of translations
// (x offsets), all showing the one box mesh.
inline std::string boxGltf(const std::string& bufferUri, std::initializer_list<int> translations) {
    std::string nodes, list;
    int n = 0;
    for (int x : translations) {
        if (n) {
            nodes += ",";
            list += ",";
        }
        nodes += "{\"mesh\":0,\"translation\":[" + std::to_string(x) + ",0,0]}";
        list += std::to_string(n++);
    }
    return "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[" + list +
           "]}],\"nodes\":[" + nodes +
           "],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0},\"indices\":1}]}],"
           "\"buffers\":[{\"uri\":\"" + bufferUri + "\",\"byteLength\":168}],"
           "\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":96},"
           "{\"buffer\":0,\"byteOffset\":96,\"byteLength\":72}],"
           "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":8,\"type\":\"VEC3\","
           "\"min\":[0,0,0],\"max\":[2,4,6]},"
           "{\"bufferView\":1,\"componentType\":5123,\"count\":36,\"type\":\"SCALAR\"}]}";
}

// One triangle standing on the x axis with its tip at +y: (0, 0, 0), (1, 0, 0), (0.5, 2, 0), in
// the format of a file name's extension (obj, stl, ply; gltf with its buffer as a data URI).
inline std::string tipTriangle(const std::string& extension) {
    const char* corners[3] = {"0 0 0", "1 0 0", "0.5 2 0"};
    if (extension == "obj") return std::string("v ") + corners[0] + "\nv " + corners[1] + "\nv " + corners[2] + "\nf 1 2 3\n";
    if (extension == "stl")
        return std::string("solid tip\nfacet normal 0 0 1\nouter loop\nvertex ") + corners[0] + "\nvertex " +
               corners[1] + "\nvertex " + corners[2] + "\nendloop\nendfacet\nendsolid tip\n";
    if (extension == "ply")
        return std::string(
                   "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                   "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n") +
               corners[0] + "\n" + corners[1] + "\n" + corners[2] + "\n3 0 1 2\n";
    // glTF: the nine floats, base64 of their little-endian bytes.
    return "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],\"nodes\":[{\"mesh\":0}],"
           "\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0}}]}],"
           "\"buffers\":[{\"uri\":\"data:application/octet-stream;base64,"
           "AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAPwAAAEAAAAAA\",\"byteLength\":36}],"
           "\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":36}],"
           "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":3,\"type\":\"VEC3\","
           "\"min\":[0,0,0],\"max\":[1,2,0]}]}";
}

// The box as OBJ with one normal per face ("vn", six of them): its hard edges.
inline std::string boxObjWithFaceNormals() {
    std::string text = "o box\n";
    for (int i = 0; i < 8; ++i) text += "v " + corner(i) + "\n";
    text += "vn 0 0 -1\nvn 0 0 1\nvn 0 -1 0\nvn 0 1 0\nvn 1 0 0\nvn -1 0 0\n";
    for (int f = 0; f < 6; ++f) {
        text += "f";
        for (int k = 0; k < 4; ++k) text += " " + std::to_string(kBoxQuads[f][k] + 1) + "//" + std::to_string(f + 1);
        text += "\n";
    }
    return text;
}

}  // namespace ostrevan::mesh_files
