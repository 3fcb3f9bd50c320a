#pragma once
// Scenes as the importer hands them over (a node tree with transforms, meshes of points, lines,
// triangles and polygons), written as bytes so that a fuzzer can shape them. Layout, all little
// endian, every count bounded and missing bytes read as 0:
//   u8 nodes (1..16); per node: u8 parent (node i hangs under parent % i), 12 float32 (the top
//   three rows of its transform, row by row), u8 references (0..3), u8 mesh number each;
//   u8 meshes (0..8); per mesh: u16 vertices (0..256), 3 float32 each; u16 faces (0..256); per
//   face: u8 corners (0..4), u16 vertex number each (not checked against the vertices).
#include <assimp/scene.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace ostrevan::scene_bytes {

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t u8() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint16_t u16() {
        const std::uint16_t low = u8();
        return static_cast<std::uint16_t>(low | u8() << 8);
    }
    float f32() {
        const std::uint32_t low = u16();
        const std::uint32_t bits = low | static_cast<std::uint32_t>(u16()) << 16;
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_, at_ = 0;
};

inline std::unique_ptr<aiScene> sceneFromBytes(const std::uint8_t* data, std::size_t size) {
    Reader in(data, size);
    auto scene = std::make_unique<aiScene>();
    const int nodeCount = in.u8() % 16 + 1;
    std::vector<aiNode*> nodes;
    std::vector<std::vector<aiNode*>> children(nodeCount);
    for (int i = 0; i < nodeCount; ++i) {
        auto* node = new aiNode();
        const int parent = i == 0 ? -1 : in.u8() % i;
        if (i == 0) in.u8();
        float m[12];
        for (float& v : m) v = in.f32();
        node->mTransformation = aiMatrix4x4(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8],
                                            m[9], m[10], m[11], 0, 0, 0, 1);
        node->mNumMeshes = in.u8() % 4;
        node->mMeshes = node->mNumMeshes ? new unsigned[node->mNumMeshes] : nullptr;
        for (unsigned r = 0; r < node->mNumMeshes; ++r) node->mMeshes[r] = in.u8();
        if (parent >= 0) {
            node->mParent = nodes[parent];
            children[parent].push_back(node);
        }
        nodes.push_back(node);
    }
    for (int i = 0; i < nodeCount; ++i) {
        nodes[i]->mNumChildren = static_cast<unsigned>(children[i].size());
        if (!children[i].empty()) {
            nodes[i]->mChildren = new aiNode*[children[i].size()];
            std::memcpy(nodes[i]->mChildren, children[i].data(), children[i].size() * sizeof(aiNode*));
        }
    }
    scene->mRootNode = nodes[0];
    scene->mNumMeshes = in.u8() % 9;
    scene->mMeshes = scene->mNumMeshes ? new aiMesh*[scene->mNumMeshes] : nullptr;
    for (unsigned k = 0; k < scene->mNumMeshes; ++k) {
        auto* mesh = new aiMesh();
        scene->mMeshes[k] = mesh;
        mesh->mNumVertices = in.u16() % 257;
        mesh->mVertices = new aiVector3D[mesh->mNumVertices];
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            const float x = in.f32(), y = in.f32(), z = in.f32();
            mesh->mVertices[v] = aiVector3D(x, y, z);
        }
        mesh->mNumFaces = in.u16() % 257;
        mesh->mFaces = new aiFace[mesh->mNumFaces];
        for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
            aiFace& face = mesh->mFaces[f];
            face.mNumIndices = in.u8() % 5;
            face.mIndices = face.mNumIndices ? new unsigned[face.mNumIndices] : nullptr;
            for (unsigned c = 0; c < face.mNumIndices; ++c) face.mIndices[c] = in.u16();
        }
    }
    return scene;
}

// The bytes that sceneFromBytes reads back as one node holding one mesh of these triangles,
// under a root that moves it by (dx, 0, 0) and a child node that shows it again unmoved.
inline std::vector<std::uint8_t> bytesOfScene(const std::vector<aiVector3D>& vertices,
                                              const std::vector<std::array<unsigned, 3>>& triangles,
                                              float dx) {
    std::vector<std::uint8_t> out;
    const auto u8 = [&](unsigned v) { out.push_back(static_cast<std::uint8_t>(v)); };
    const auto u16 = [&](unsigned v) { u8(v & 0xff); u8(v >> 8); };
    const auto f32 = [&](float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u16(bits & 0xffff);
        u16(bits >> 16);
    };
    const auto node = [&](unsigned parent, float x) {
        u8(parent);
        for (float v : {1.0f, 0.0f, 0.0f, x, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}) f32(v);
        u8(1);
        u8(0);
    };
    u8(1);  // two nodes
    node(0, dx);
    node(0, 0.0f);
    u8(1);
    u16(static_cast<unsigned>(vertices.size()));
    for (const aiVector3D& p : vertices) {
        f32(p.x);
        f32(p.y);
        f32(p.z);
    }
    u16(static_cast<unsigned>(triangles.size()));
    for (const auto& t : triangles) {
        u8(3);
        for (unsigned c : t) u16(c);
    }
    return out;
}

}  // namespace ostrevan::scene_bytes
