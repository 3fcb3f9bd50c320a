/*
 * Holds two constant solids and copies either one into a mesh whose arrays the caller has already
 * allocated. Each loader first has arraysHold check the room in all seven arrays, then writes the
 * counts, the triangles and the positions. Normals, screen positions and texture coordinates are
 * checked for size but not filled, so after a load they still hold their earlier contents. A false
 * return leaves the mesh exactly as it was.
 */
#include "modelling/solids.h"

#include <algorithm>

namespace ostrevan {

// The heart: its front outline (0-11) with the two bulge points (12, 13) and the cross (14-25),
// the same 26 points on the back (26-51), and the band with its spikes (52-75).
const HeartSolidTable kHeartSolid = {
    {
        {125, 175, 0}, {175, 175, 0}, {212, 212, 0}, {250, 175, 0},  // 0-3
        {300, 175, 0}, {325, 200, 0}, {325, 250, 0}, {300, 300, 0},  // 4-7
        {212, 350, 0}, {125, 300, 0}, {100, 250, 0}, {100, 200, 0},  // 8-11
        {175, 250, -20}, {250, 250, -20}, {175, 125, 0}, {200, 125, 0},  // 12-15
        {200, 100, 0}, {225, 100, 0}, {225, 125, 0}, {250, 125, 0},  // 16-19
        {250, 150, 0}, {225, 150, 0}, {225, 200, 0}, {200, 200, 0},  // 20-23
        {200, 150, 0}, {175, 150, 0}, {125, 175, 20}, {175, 175, 20},  // 24-27
        {212, 212, 20}, {250, 175, 20}, {300, 175, 20}, {325, 200, 20},  // 28-31
        {325, 250, 20}, {300, 300, 20}, {212, 350, 20}, {125, 300, 20},  // 32-35
        {100, 250, 20}, {100, 200, 20}, {175, 250, 40}, {250, 250, 40},  // 36-39
        {175, 125, 20}, {200, 125, 20}, {200, 100, 20}, {225, 100, 20},  // 40-43
        {225, 125, 20}, {250, 125, 20}, {250, 150, 20}, {225, 150, 20},  // 44-47
        {225, 200, 20}, {200, 200, 20}, {200, 150, 20}, {175, 150, 20},  // 48-51
        {50, 250, -25}, {50, 250, 25}, {100, 250, 75}, {175, 250, 100},  // 52-55
        {275, 250, 100}, {350, 250, 75}, {380, 250, 25}, {380, 250, -25},  // 56-59
        {350, 250, -75}, {275, 250, -100}, {175, 250, -100}, {100, 250, -75},  // 60-63
        {50, 265, -25}, {100, 265, 75}, {275, 265, 100}, {380, 265, 25},  // 64-67
        {350, 265, -75}, {175, 265, -100}, {50, 250, -50}, {75, 260, 103},  // 68-71
        {275, 240, 150}, {365, 250, 25}, {350, 260, -41}, {150, 240, -125},  // 72-75
    },
    {
        {{1, 0, 12}}, {{2, 1, 12}}, {{9, 8, 12}}, {{10, 9, 12}}, {{11, 10, 12}}, {{0, 11, 12}},  // 0-5
        {{12, 13, 2}}, {{13, 12, 8}}, {{3, 2, 13}}, {{4, 3, 13}}, {{5, 4, 13}}, {{6, 5, 13}},  // 6-11
        {{7, 6, 13}}, {{8, 7, 13}}, {{22, 21, 23}}, {{24, 23, 21}}, {{25, 24, 14}}, {{14, 24, 18}},  // 12-17
        {{18, 24, 20}}, {{19, 18, 20}}, {{16, 15, 18}}, {{17, 16, 18}}, {{26, 27, 38}}, {{27, 28, 38}},  // 18-23
        {{34, 35, 38}}, {{35, 36, 38}}, {{36, 37, 38}}, {{37, 26, 38}}, {{38, 39, 34}}, {{28, 29, 39}},  // 24-29
        {{29, 30, 39}}, {{30, 31, 39}}, {{31, 32, 39}}, {{32, 33, 39}}, {{33, 34, 39}}, {{39, 38, 28}},  // 30-35
        {{47, 48, 49}}, {{49, 50, 47}}, {{50, 51, 40}}, {{50, 40, 44}}, {{50, 42, 44}}, {{42, 43, 44}},  // 36-41
        {{46, 50, 44}}, {{44, 45, 46}}, {{0, 1, 26}}, {{1, 27, 26}}, {{1, 2, 27}}, {{28, 27, 2}},  // 42-47
        {{2, 3, 28}}, {{29, 28, 3}}, {{3, 4, 29}}, {{30, 29, 4}}, {{4, 5, 30}}, {{31, 30, 5}},  // 48-53
        {{5, 6, 31}}, {{32, 31, 6}}, {{6, 7, 32}}, {{33, 32, 7}}, {{7, 8, 33}}, {{34, 33, 8}},  // 54-59
        {{8, 9, 34}}, {{35, 34, 9}}, {{9, 10, 35}}, {{36, 35, 10}}, {{10, 11, 36}}, {{37, 36, 11}},  // 60-65
        {{11, 0, 37}}, {{26, 37, 0}}, {{14, 15, 40}}, {{41, 40, 15}}, {{15, 16, 41}}, {{42, 41, 16}},  // 66-71
        {{16, 17, 42}}, {{43, 42, 17}}, {{17, 18, 43}}, {{44, 43, 18}}, {{18, 19, 44}}, {{45, 44, 19}},  // 72-77
        {{19, 20, 45}}, {{46, 45, 20}}, {{20, 21, 46}}, {{47, 46, 21}}, {{21, 22, 47}}, {{48, 47, 22}},  // 78-83
        {{23, 24, 49}}, {{50, 49, 24}}, {{24, 25, 50}}, {{51, 50, 25}}, {{25, 14, 51}}, {{14, 40, 51}},  // 84-89
        {{52, 53, 64}}, {{53, 54, 65}}, {{54, 55, 65}}, {{55, 56, 66}}, {{56, 57, 66}}, {{57, 58, 67}},  // 90-95
        {{58, 59, 67}}, {{59, 60, 68}}, {{60, 61, 68}}, {{61, 62, 69}}, {{62, 63, 69}}, {{63, 64, 52}},  // 96-101
        {{52, 64, 70}}, {{54, 65, 71}}, {{56, 66, 72}}, {{58, 67, 73}}, {{68, 60, 74}}, {{69, 62, 75}},  // 102-107
    },
};
// The corners of each face are ordered so that (b - a) x (c - a) points out of the solid. Face (1,
// 0, 3), the base at y = -1, gives (0, -4, 0), which is straight down. Swapping two corners of a
// face would turn its normal inward.
const TetraSolidTable kTetraSolid = {
    {{-1, -1, 1}, {1, -1, 1}, {0, 1, 0}, {0, -1, -1}},
    {{{0, 1, 2}}, {{2, 3, 0}}, {{2, 1, 3}}, {{1, 0, 3}}},
};

namespace {

// Room for vertexCount and triangleCount in every array, with the sizes allocateMeshArrays uses.
bool arraysHold(const Mesh& mesh, std::uint32_t vertexCount, std::uint32_t triangleCount) {
    // An array passes only if it exists, has a nonzero recorded size, and the capacity that
    // meshArrayCapacity derives from that size covers the need. The null and zero tests come
    // first, so the capacity is not computed for an absent array.
    const auto holds = [](const void* array, std::uint32_t allocated, std::uint32_t needed) {
        return array != nullptr && allocated != 0 && meshArrayCapacity(allocated) >= needed;
    };
    // Bytes for one Vec3 per vertex, shared by the position and normal checks. The heart's 76
    // vertices at 12 bytes each need 912.
    const std::uint32_t positions = vertexCount * sizeof(Vec3);
    // The two position arrays and the texture coordinates must also have kVectorSpare bytes past
    // their last element; the triangles and the normals need only their exact size. The chain
    // stops at the first array that is too small.
    return holds(mesh.vertices, mesh.verticesBytes, positions + kVectorSpare) &&
           holds(mesh.triangles, mesh.trianglesBytes, triangleCount * sizeof(Triangle)) &&
           holds(mesh.faceNormals, mesh.faceNormalsBytes, triangleCount * sizeof(Vec3)) &&
           holds(mesh.vertexNormals, mesh.vertexNormalsBytes, positions) &&
           holds(mesh.rotatedNormals, mesh.rotatedNormalsBytes, positions) &&
           holds(mesh.screenVertices, mesh.screenVerticesBytes, positions + kVectorSpare) &&
           holds(mesh.textureCoords, mesh.textureCoordsBytes, vertexCount * sizeof(TexCoord) + kVectorSpare);
}

}  // namespace

bool loadHeartSolid(Mesh& mesh) {
    // This check has to stay ahead of every write: the copies below have no bounds of their own,
    // and a failure after the counts were set would leave them describing data that is not there.
    if (!arraysHold(mesh, kHeartVertexCount, kHeartTriangleCount)) return false;
    mesh.triangleCount = kHeartTriangleCount;
    // Indices are copied unchanged, as they count from 0 within the table. A back vertex is its
    // front vertex plus 26, and the back faces run the other way round so that they face outward
    // too: front (1, 0, 12) matches back (26, 27, 38). From triangle 44 on, side walls join the
    // two, such as (0, 1, 26) and (1, 27, 26) along edge 0-1. Triangles 102-107 are the spikes,
    // each with one of the vertices 70-75 as its tip.
    std::copy(kHeartSolid.triangles, kHeartSolid.triangles + kHeartTriangleCount, mesh.triangles);
    mesh.vertexCount = kHeartVertexCount;
    // The table stores 16-bit integers, so each coordinate is converted one by one; all of them
    // are exact as floats. The values are used as they stand, neither centred nor scaled: x runs
    // from 50 to 380.
    for (int i = 0; i < kHeartVertexCount; ++i) {
        const std::int16_t* v = kHeartSolid.vertices[i];
        mesh.vertices[i] = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
    }
    return true;
}

bool loadTetraSolid(Mesh& mesh) {
    // The demand is small, 4 vertices and 4 triangles, but every array must still exist, even
    // those this loader does not fill.
    if (!arraysHold(mesh, kTetraVertexCount, kTetraTriangleCount)) return false;
    mesh.triangleCount = kTetraTriangleCount;
    std::copy(kTetraSolid.triangles, kTetraSolid.triangles + kTetraTriangleCount, mesh.triangles);
    // The new count replaces the old one. Entries that a larger earlier solid left beyond it stay
    // in memory but no longer belong to the mesh.
    mesh.vertexCount = kTetraVertexCount;
    // These positions need no conversion, unlike the heart's, and span only -1..1 on each axis, so
    // the two solids differ in scale by a factor of over a hundred.
    std::copy(kTetraSolid.vertices, kTetraSolid.vertices + kTetraVertexCount, mesh.vertices);
    return true;
}

}  // namespace ostrevan
