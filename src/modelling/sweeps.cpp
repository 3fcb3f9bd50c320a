#include "modelling/sweeps.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "scene/preparation.h"
#include "scene/vectors.h"

namespace ostrevan {

namespace {

bool isFinite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Vec3 pointAsVec3(ProfilePoint p) { return {static_cast<float>(p.x), static_cast<float>(p.y), 0.0f}; }

// The 25 ring angles 0..24 of one build.
struct RingTable {
    SinCos ring[kRingCount + 1];
};

RingTable makeRingTable() {
    RingTable table{};
    for (int n = 0; n <= kRingCount; ++n) table.ring[n] = ringSinCos(n);
    return table;
}

// The unit revolution axis from axis point 253 towards 254. Coinciding points give no direction;
// the panel's vertical is used then, so the object stays a finite solid of revolution.
Vec3 revolutionAxis(const ProfileCurve& curve) {
    Vec3 u = vec3Sub(pointAsVec3(curve.axisPoints[1]), pointAsVec3(curve.axisPoints[0]));
    vec3Normalize(u);
    return isFinite(u) ? u : Vec3{0.0f, 1.0f, 0.0f};
}

// |B - A| in double, rounded once: the tube radius in panel pixels (0 when the points coincide).
float pipeRadius(const ProfileCurve& curve) {
    const double dx = static_cast<double>(curve.axisPoints[1].x) - curve.axisPoints[0].x;
    const double dy = static_cast<double>(curve.axisPoints[1].y) - curve.axisPoints[0].y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

// 24 rings of one segment's 24 samples about axis u through the origin. The rings use c = sin and
// s = cos of their angle, so ring r is turned by 90 - 15 r degrees.
void revolveSegment(const Vec3* samples, Vec3 u, const RingTable& table, Vec3* out) {
    for (int r = 0; r < kRingCount; ++r) {
        const Matrix3 m = axisAngleMatrix(u, table.ring[r].sin, table.ring[r].cos);
        transformPoints(samples, out + r * kRingVertexCount, kRingVertexCount, m);
    }
}

// 24 tube rings of radius L along one segment's samples; ring j circles the midpoint of samples
// j and j + 1 in the plane perpendicular to their difference. samples[24] is the successor of
// the last sample (the next segment's first, or the zero entry).
void pipeSegment(const Vec3* samples, float radius, const RingTable& table, Vec3* out) {
    Vec3 tangent{1.0f, 0.0f, 0.0f};
    for (int j = 0; j < kRingCount; ++j) {
        const Vec3 p = samples[j], q = samples[j + 1];
        Vec3 t = vec3Sub(q, p);
        vec3Normalize(t);
        // Equal samples have no tangent: the ring keeps the direction of the one before it.
        if (isFinite(t)) tangent = t;
        const Vec3 w[2] = {{static_cast<float>((static_cast<double>(p.x) + q.x) / 2 - p.x),
                            static_cast<float>((static_cast<double>(p.y) + q.y) / 2 - p.y), radius},
                           {}};
        for (int n = 1; n <= kRingVertexCount; ++n) {
            const Matrix3 m = axisAngleMatrix(tangent, table.ring[n].sin, table.ring[n].cos);
            Vec3 v;
            transformPoints(w, &v, 1, m);
            out[j * kRingVertexCount + n - 1] = {v.x + p.x, v.y + p.y, v.z + 0.0f};
        }
    }
}

Triangle makeTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return {{a, b, c}};
}

// The 1104 triangles of one revolved segment whose ring r, position k is vertex base + 24 r + k:
// quads between neighbouring rings, then the quads closing ring 23 to ring 0.
int revolutionTriangles(Triangle* out, std::uint32_t base) {
    const auto i = [base](int r, int k) { return base + static_cast<std::uint32_t>(r * kRingVertexCount + k); };
    int n = 0;
    for (int r = 0; r < kRingCount - 1; ++r)
        for (int k = 0; k < kRingVertexCount - 1; ++k) {
            out[n++] = makeTriangle(i(r, k), i(r + 1, k), i(r, k + 1));
            out[n++] = makeTriangle(i(r, k + 1), i(r + 1, k), i(r + 1, k + 1));
        }
    for (int k = 0; k < kRingVertexCount - 1; ++k) {
        out[n++] = makeTriangle(i(0, k), i(0, k + 1), i(23, k));
        out[n++] = makeTriangle(i(23, k), i(0, k + 1), i(23, k + 1));
    }
    return n;
}

// The tube triangles joining rings 0 .. lastRing + 1 of the block at base: quads along each ring
// pair, then the quad between ring positions 24 and 1.
int pipeTriangles(Triangle* out, std::uint32_t base, int lastRing) {
    int n = 0;
    for (int j = 0; j <= lastRing; ++j)
        for (int p = 0; p < kRingVertexCount - 1; ++p) {
            const std::uint32_t k = base + static_cast<std::uint32_t>(j * kRingVertexCount + p);
            out[n++] = makeTriangle(k, k + 24, k + 1);
            out[n++] = makeTriangle(k + 24, k + 25, k + 1);
        }
    for (int j = 0; j <= lastRing; ++j) {
        const std::uint32_t k = base + static_cast<std::uint32_t>(j * kRingVertexCount);
        out[n++] = makeTriangle(k, k + 23, k + 24);
        out[n++] = makeTriangle(k + 24, k + 23, k + 47);
    }
    return n;
}

void setMesh(Mesh& mesh, const Triangle* triangles, std::uint32_t triangleCount, std::uint32_t vertexCount) {
    std::copy(triangles, triangles + triangleCount, mesh.triangles.data());
    mesh.triangleCount = triangleCount;
    mesh.vertexCount = vertexCount;
}

}  // namespace

SweptObject sweptObjectOf(int curObjectState) {
    switch (curObjectState) {
        case kObjectRevolution: return SweptObject::revolution;
        case kObjectPipe: return SweptObject::pipe;
        case kObjectRevolutionPipe: return SweptObject::revolutionPipe;
        default: return SweptObject::none;
    }
}

Matrix3 axisAngleMatrix(Vec3 u, float c, float s) {
    const double x = u.x, y = u.y, z = u.z, cd = c, sd = s, k = 1.0 - cd;
    const double e[3][3] = {
        {cd + x * x * k, x * y * k + z * sd, x * z * k - y * sd},
        {x * y * k - z * sd, cd + y * y * k, y * z * k + x * sd},
        {x * z * k + y * sd, y * z * k - x * sd, cd + z * z * k},
    };
    Matrix3 m{};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) m.r[row][col] = static_cast<float>(e[row][col]);
    return m;
}

SinCos ringSinCos(int n) {
    const float delta = static_cast<float>(2.0 * std::numbers::pi / kRingCount);
    const double theta = static_cast<double>(delta) * n;
    return {static_cast<float>(std::sin(theta)), static_cast<float>(std::cos(theta))};
}

void orientSegment(SweepScratch& scratch, int first, int count, const SegmentOrientation& orientation) {
    Vec3* v = scratch.vertices + first;
    Vec3 low = v[0], high = v[0];
    for (int i = 1; i < count; ++i) {
        low = {std::min(low.x, v[i].x), std::min(low.y, v[i].y), std::min(low.z, v[i].z)};
        high = {std::max(high.x, v[i].x), std::max(high.y, v[i].y), std::max(high.z, v[i].z)};
    }
    const Vec3 centre{(high.x - low.x) / 2 + low.x, (high.y - low.y) / 2 + low.y, (high.z - low.z) / 2 + low.z};
    const SinCos z = angleSinCos(static_cast<std::uint32_t>(orientation.first));
    const SinCos y = angleSinCos(static_cast<std::uint32_t>(orientation.second));
    const SinCos x = angleSinCos(static_cast<std::uint32_t>(orientation.third));
    const Matrix3 m = buildRotation(x.sin, x.cos, y.sin, y.cos, z.sin, z.cos);
    for (int i = 0; i < count; ++i) scratch.centred[i] = vec3Sub(v[i], centre);
    transformPoints(scratch.centred, v, count, m);
    for (int i = 0; i < count; ++i) v[i] = {v[i].x + centre.x, v[i].y + centre.y, v[i].z + centre.z};
}

bool buildRevolution(const ProfileEditor& editor, SweepScratch& scratch, Mesh& mesh, int textureMapping) {
    if (!meshArraysHold(mesh, kRevolutionVertexCount, kRevolutionTriangleCount)) return false;
    const RingTable table = makeRingTable();
    const Vec3 u = revolutionAxis(editor.curve);
    int triangles = 0;
    for (int s = 0; s < 2; ++s) {
        revolveSegment(editor.curve.profileSamples + kSamplesPerSegment * s, u, table,
                       scratch.vertices + kSegmentBlock * s);
        orientSegment(scratch, kSegmentBlock * s, kSegmentBlock, editor.orientation[s]);
        triangles += revolutionTriangles(scratch.triangles + triangles, static_cast<std::uint32_t>(kSegmentBlock * s));
    }
    std::copy(scratch.vertices, scratch.vertices + kRevolutionVertexCount, mesh.vertices.data());
    setMesh(mesh, scratch.triangles, static_cast<std::uint32_t>(triangles), kRevolutionVertexCount);
    refreshObject(mesh, textureMapping);
    return true;
}

bool buildPipe(const ProfileEditor& editor, SweepScratch& scratch, Mesh& mesh, int textureMapping) {
    if (!meshArraysHold(mesh, kPipeVertexCount, kPipeTriangleCount)) return false;
    const RingTable table = makeRingTable();
    const float radius = pipeRadius(editor.curve);
    for (int s = 0; s < 2; ++s)
        pipeSegment(editor.curve.profileSamples + kSamplesPerSegment * s, radius, table,
                    scratch.vertices + kSegmentBlock * s);
    // Each box spans all 24 rings of its segment, including those the mesh leaves out.
    orientSegment(scratch, 0, kSegmentBlock, editor.orientation[0]);
    orientSegment(scratch, kSegmentBlock, kSegmentBlock, editor.orientation[1]);
    int triangles = pipeTriangles(scratch.triangles, 0, 21);
    triangles += pipeTriangles(scratch.triangles + triangles, kSegmentBlock, 20);
    // All 24 rings of segment 0 (ring 23 joins no triangle) and rings 0..21 of segment 1.
    std::copy(scratch.vertices, scratch.vertices + kPipeVertexCount, mesh.vertices.data());
    setMesh(mesh, scratch.triangles, static_cast<std::uint32_t>(triangles), kPipeVertexCount);
    scratch.segmentVertexCount = kPipeVertexCount / 2;
    refreshObject(mesh, textureMapping);
    return true;
}

bool buildRevolutionPipe(const ProfileEditor& editor, SweepScratch& scratch, Mesh& mesh, int textureMapping) {
    if (!meshArraysHold(mesh, kRevolutionPipeVertexCount, kRevolutionPipeTriangleCount)) return false;
    const RingTable table = makeRingTable();
    constexpr int kPipePart = 23 * kRingVertexCount;  // rings 0..22 of segment 0
    pipeSegment(editor.curve.profileSamples, pipeRadius(editor.curve), table, scratch.vertices);
    orientSegment(scratch, 0, kSegmentBlock, editor.orientation[0]);
    int triangles = pipeTriangles(scratch.triangles, 0, 21);
    std::copy(scratch.vertices, scratch.vertices + kPipePart, mesh.vertices.data());
    scratch.segmentVertexCount = kPipePart;
    // The revolved segment 1 reuses the first scratch block and follows the pipe in the mesh.
    revolveSegment(editor.curve.profileSamples + kSamplesPerSegment, revolutionAxis(editor.curve), table,
                   scratch.vertices);
    orientSegment(scratch, 0, kSegmentBlock, editor.orientation[1]);
    triangles += revolutionTriangles(scratch.triangles + triangles, kPipePart);
    std::copy(scratch.vertices, scratch.vertices + kSegmentBlock, mesh.vertices + kPipePart);
    setMesh(mesh, scratch.triangles, static_cast<std::uint32_t>(triangles), kRevolutionPipeVertexCount);
    refreshObject(mesh, textureMapping);
    return true;
}

VertexRange segmentVertexRange(SweptObject object, int segment, std::uint32_t segmentVertexCount,
                               std::uint32_t vertexCount) {
    const std::uint32_t s = segment ? 1u : 0u;
    VertexRange range{0, 0};
    switch (object) {
        case SweptObject::revolution: range = {kSegmentBlock * s, kSegmentBlock}; break;
        case SweptObject::pipe: range = {segmentVertexCount * s, segmentVertexCount}; break;
        case SweptObject::revolutionPipe:
            range = s ? VertexRange{segmentVertexCount, kSegmentBlock} : VertexRange{0, segmentVertexCount};
            break;
        case SweptObject::none: break;
    }
    if (range.first >= vertexCount) return {0, 0};
    if (range.count > vertexCount - range.first) range.count = vertexCount - range.first;
    return range;
}

}  // namespace ostrevan
