/*
 * Turns vertices between up axes and keeps a mesh's placement in step, so that file coordinates
 * can be recovered from model coordinates. turnMesh moves the vertices and records the new axis,
 * while foldSimilarity changes only the record, for vertices moved elsewhere. followSimilarity
 * first works out such a move from two point sets, then hands it to foldSimilarity.
 * savedCoordinates relies on that record when it runs the placement backwards.
 */
#include "scene/placement.h"

#include <algorithm>

namespace ostrevan {

void turnVertices(const Vec3* source, Vec3* target, std::uint32_t count, int from, int up, WorkerPool* pool) {
    // Each component of the turned vertex is one component of the vertex times 1 or -1 (exact):
    // which, and the sign, from the turn of each axis.
    int axis[3] = {0, 1, 2};
    float sign[3] = {1, 1, 1};
    const Vec3 units[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Each unit vector is turned to see where its axis lands. If x came out as (0, 0, -1), axis[2]
    // would be 0 and sign[2] -1, so the target's z would be the source's x negated.
    for (int a = 0; a < 3; ++a) {
        const Vec3 turned = turnUp(unturnUp(units[a], from), up);
        const float parts[3] = {turned.x, turned.y, turned.z};
        for (int c = 0; c < 3; ++c)
            if (parts[c] != 0.0f) {
                axis[c] = a;
                sign[c] = parts[c];
            }
    }
    forPieces(pool, count, pieceSizeFor(pool, count), [&](std::uint32_t begin, std::uint32_t end, std::uint32_t) {
        for (std::uint32_t i = begin; i < end; ++i) {
            // All three components are read before the target is written, since turnMesh passes
            // the same array as both.
            const float v[3] = {source[i].x, source[i].y, source[i].z};
            target[i] = {sign[0] * v[axis[0]], sign[1] * v[axis[1]], sign[2] * v[axis[2]]};
        }
    });
}

void turnMesh(Mesh& mesh, int up, WorkerPool* pool) {
    const int from = mesh.placement.up;
    if (up == from) return;
    turnVertices(mesh.vertices.data(), mesh.vertices.data(), mesh.vertexCount, from, up, pool);
    mesh.placement.up = up;
}

void foldSimilarity(MeshPlacement& placement, double factor, const double shift[3]) {
    // model' = turnUp((file - centre) * scale) * factor + shift
    //        = turnUp((file - centre + unturnUp(shift) / (scale * factor)) * scale * factor).
    const Vec3 axes[3] = {unturnUp({1, 0, 0}, placement.up), unturnUp({0, 1, 0}, placement.up),
                          unturnUp({0, 0, 1}, placement.up)};
    // The shift is turned back to the file's axes and divided by the combined scale. With scale 2,
    // factor 3 and shift 12 on an unturned axis, step is 6 and the centre c drops by 2: (file - c)
    // * 2 * 3 + 12 = (file - (c - 2)) * 6.
    const double step = placement.scale * factor;
    for (int i = 0; i < 3; ++i) {
        placement.centre[0] -= axes[i].x * shift[i] / step;
        placement.centre[1] -= axes[i].y * shift[i] / step;
        placement.centre[2] -= axes[i].z * shift[i] / step;
    }
    placement.scale = step;
}

void followSimilarity(MeshPlacement& placement, const Vec3* before, const Vec3* after, std::uint32_t count) {
    if (count == 0) return;
    double low[2][3], high[2][3];
    const Vec3* sets[2] = {before, after};
    for (int k = 0; k < 2; ++k) {
        const Vec3& first = sets[k][0];
        for (int a = 0; a < 3; ++a) low[k][a] = high[k][a] = a == 0 ? first.x : a == 1 ? first.y : first.z;
        for (std::uint32_t i = 1; i < count; ++i) {
            const double p[3] = {sets[k][i].x, sets[k][i].y, sets[k][i].z};
            for (int a = 0; a < 3; ++a) {
                low[k][a] = std::min(low[k][a], p[a]);
                high[k][a] = std::max(high[k][a], p[a]);
            }
        }
    }
    int widest = 0;
    for (int a = 1; a < 3; ++a)
        if (high[0][a] - low[0][a] > high[0][widest] - low[0][widest]) widest = a;
    const double extent = high[0][widest] - low[0][widest];
    // Written as a negation so that a NaN returns here too; a zero extent would divide by zero
    // below.
    if (!(extent > 0)) return;
    const double factor = (high[1][widest] - low[1][widest]) / extent;
    if (!(factor > 0)) return;
    double shift[3];
    // A positive factor keeps the lowest corner lowest, so the two low corners correspond: 1..5
    // becoming 10..18 gives factor 8 / 4 = 2 and shift 10 - 1 * 2 = 8.
    for (int a = 0; a < 3; ++a) shift[a] = low[1][a] - low[0][a] * factor;
    foldSimilarity(placement, factor, shift);
}

void savedCoordinates(const Mesh& mesh, int formatUp, std::vector<Vec3>& positions, std::vector<Vec3>& normals) {
    const MeshPlacement& placement = mesh.placement;
    const bool fromFile = placement.source != kBuiltInObject;
    positions.resize(mesh.vertexCount);
    normals.resize(mesh.vertexCount);
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i) {
        // model = turnUp((file - centre) * scale, up): undone in double, rounded once.
        Vec3 file = unturnUp(mesh.vertices[i], placement.up);
        if (fromFile)
            file = {static_cast<float>(file.x / placement.scale + placement.centre[0]),
                    static_cast<float>(file.y / placement.scale + placement.centre[1]),
                    static_cast<float>(file.z / placement.scale + placement.centre[2])};
        // Stands the point up as the object stood, then undoes the format's own turn; when both
        // axes are the same, the turns cancel.
        positions[i] = unturnUp(turnUp(file, placement.up), formatUp);
        // The scale is positive and the same on every axis: normals only turn.
        normals[i] = unturnUp(mesh.vertexNormals[i], formatUp);
    }
}

}  // namespace ostrevan
