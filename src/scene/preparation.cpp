#include "scene/preparation.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "scene/estimates.h"
#include "scene/placement.h"
#include "scene/vectors.h"

namespace ostrevan {

namespace {

constexpr double kLastPlanarTexel = 511.0;

float& axisOf(Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// vec3Normalize, except that a vector it cannot make finite (zero length, or a length whose
// square leaves the float range) becomes the zero vector: the renderer turns normal components
// into map indices, so they must stay finite.
void normalizeOrZero(Vec3& v) {
    vec3Normalize(v);
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) v = {0.0f, 0.0f, 0.0f};
}

// Round to nearest, ties to even (the default rounding mode), then keep the low 16 bits.
std::int16_t toTexel(double value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(std::lrint(value)));
}

}  // namespace

CentreScale centreAndScale(Vec3* positions, std::uint32_t count) {
    CentreScale done;
    if (count == 0) return done;
    float h = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        float low = axisOf(positions[0], axis), high = low;
        for (std::uint32_t i = 1; i < count; ++i) {
            const float value = axisOf(positions[i], axis);
            if (value < low) low = value;
            if (value > high) high = value;
        }
        // Halving each end first equals (high + low) / 2 in the normal range and cannot overflow
        // for coordinates near the float limit.
        const float centre = high * 0.5f + low * 0.5f;
        done.centre[axis] = centre;
        for (std::uint32_t i = 0; i < count; ++i) {
            float& value = axisOf(positions[i], axis);
            value -= centre;
            if (value > h) h = value;
        }
    }
    float s = rcpEstimate(h);
    if (!(h > 0.0f) || !std::isfinite(s)) s = 1.0f;
    for (std::uint32_t i = 0; i < count; ++i) {
        positions[i].x *= s;
        positions[i].y *= s;
        positions[i].z *= s;
    }
    done.scale = s;
    return done;
}

void computeFaceNormals(Mesh& mesh) {
    for (std::uint32_t t = 0; t < mesh.triangleCount; ++t) {
        const Triangle& tri = mesh.triangles[t];
        const Vec3 a = mesh.vertices[tri.v[0]], b = mesh.vertices[tri.v[1]], c = mesh.vertices[tri.v[2]];
        Vec3 n = vec3Cross(vec3Sub(b, a), vec3Sub(c, b));
        normalizeOrZero(n);
        mesh.faceNormals[t] = n;
    }
}

void computeVertexNormals(Mesh& mesh) {
    constexpr std::uint32_t kNoFace = 0xffffffffu;
    std::vector<std::uint32_t> uses(mesh.vertexCount, 0), firstFace(mesh.vertexCount, kNoFace);
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i) mesh.vertexNormals[i] = {0.0f, 0.0f, 0.0f};
    // One pass in ascending triangle order adds each face normal to each distinct corner, which
    // gives every vertex the same sums in the same order as a per-vertex scan.
    for (std::uint32_t t = 0; t < mesh.triangleCount; ++t) {
        const Triangle& tri = mesh.triangles[t];
        const Vec3 n = mesh.faceNormals[t];
        for (int corner = 0; corner < 3; ++corner) {
            const std::uint32_t i = tri.v[corner];
            if ((corner > 0 && i == tri.v[0]) || (corner == 2 && i == tri.v[1])) continue;
            Vec3& sum = mesh.vertexNormals[i];
            sum.x += n.x;
            sum.y += n.y;
            sum.z += n.z;
            ++uses[i];
            if (firstFace[i] == kNoFace && (n.x != 0.0f || n.y != 0.0f || n.z != 0.0f)) firstFace[i] = t;
        }
    }
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i) {
        Vec3& v = mesh.vertexNormals[i];
        if (uses[i] == 0) continue;  // stays (0, 0, 0)
        const float k = static_cast<float>(uses[i]);
        v = {v.x / k, v.y / k, v.z / k};
        normalizeOrZero(v);
        // Face normals that cancel (a sheet shown from both sides) or vanish leave no direction:
        // the first face that has one lends it, so that no model shades the vertex black.
        if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f && firstFace[i] != kNoFace) v = mesh.faceNormals[firstFace[i]];
    }
}

void computeTextureCoords(Mesh& mesh, int textureMapping) {
    if (textureMapping < kMappingPlaneXY || textureMapping > kMappingSphere) return;
    for (std::uint32_t i = 0; i < mesh.vertexCount; ++i) {
        const double x = mesh.vertices[i].x, y = mesh.vertices[i].y, z = mesh.vertices[i].z;
        double u = 0.0, v = 0.0;
        switch (textureMapping) {
            case kMappingPlaneXY: u = x; v = y; break;
            case kMappingPlaneXZ: u = y; v = z; break;  // u from y, not x: the planes swap u and v
            case kMappingPlaneYZ: u = z; v = y; break;
            default:
                u = std::atan2(x, z) / (2.0 * std::numbers::pi);
                v = std::atan2(y, std::sqrt(x * x + y * y + z * z)) / std::numbers::pi;
                break;
        }
        u = u * 256.0 + 256.0;
        v = v * 256.0 + 256.0;
        // A planar coordinate of 512 (a vertex at the object's extreme) would lie off the map:
        // limiting before rounding gives min(511, rounded value).
        if (textureMapping != kMappingSphere) {
            u = std::min(u, kLastPlanarTexel);
            v = std::min(v, kLastPlanarTexel);
        }
        mesh.textureCoords[i] = {toTexel(u), toTexel(v)};
    }
}

void refreshObject(Mesh& mesh, int textureMapping) {
    // model' = (model - c) * s = model * s - c * s.
    const CentreScale done = centreAndScale(mesh.vertices, mesh.vertexCount);
    const double shift[3] = {-double{done.centre[0]} * done.scale, -double{done.centre[1]} * done.scale,
                             -double{done.centre[2]} * done.scale};
    foldSimilarity(mesh.placement, done.scale, shift);
    computeFaceNormals(mesh);
    computeVertexNormals(mesh);
    computeTextureCoords(mesh, textureMapping);
}

}  // namespace ostrevan
