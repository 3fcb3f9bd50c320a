#include "render/frame.h"

#include <algorithm>
#include <atomic>

#include "render/bands.h"
#include "render/perspective.h"
#include "render/setup.h"

namespace ostrevan {

namespace {

void addCentre(Vec3* points, std::uint32_t first, std::uint32_t last, const Viewport& viewport) {
    const float cx = static_cast<float>(viewport.centre[0]);
    const float cy = static_cast<float>(viewport.centre[1]);
    for (std::uint32_t i = first; i < last; ++i) {
        points[i].x += cx;
        points[i].y += cy;
    }
}

// The pieces the pool's calls share: blocks of words of the buffers to clear and blocks of
// vertices.
constexpr std::uint32_t kClearPiece = 1u << 16, kVertexPiece = 4096;

// The banded models other than model 0 (whose floor and shadows are drawn before the mesh) clear
// each band just before drawing it, while its rows are in the cache of the core that draws them.
bool clearedInBands(int model) { return model != kSpotLight && shadingModelBanded(model); }

}  // namespace

std::uint32_t depthClearValue(int shadingModel) {
    return shadingModel == kFlatFloatDepth || shadingModel == kPhong || shadingModel == kFileLook ? kFloatDepthClear
                                                                                                 : kIntegerDepthClear;
}

bool transformFrame(const FrameSettings& settings, FrameContext& context) {
    const Viewport& viewport = *context.viewport;
    const std::uint32_t pixels = static_cast<std::uint32_t>(viewport.VW) * viewport.VH;
    const int model = drawnModel(settings);

    // The fade reads the rows it has already replaced, so it runs on this thread alone.
    if (settings.motionBlur) fadeFrame(context.target.frame, viewport.VW, viewport.VH, 1);

    RotationState& rotation = *context.rotation;
    const SinCos z = angleSinCos(rotation.angleZ);
    const SinCos y = angleSinCos(rotation.angleY);
    const SinCos x = angleSinCos(rotation.angleX);
    rotation.rotationMatrix = buildRotation(x.sin, x.cos, y.sin, y.cos, z.sin, z.cos);
    if (rotation.orbited) rotation.rotationMatrix = composeRotation(rotation.rotationMatrix, rotation.orbit);
    rotation.zoomedMatrix = rotation.rotationMatrix;
    scaleMatrix(rotation.zoomedMatrix, rotation.zoom);

    // The calls clear blocks of the buffers and transform blocks of vertices, and one projects
    // the control points: every word and point is done on its own, so the blocks give the same
    // arrays as one pass.
    Mesh& mesh = *context.mesh;
    WorkerPool& pool = *context.pool;
    const std::uint32_t depthClear = depthClearValue(model);
    const std::uint32_t clearPieces = clearedInBands(model) ? 0 : pieceCount(pixels, kClearPiece);
    const std::uint32_t vertexPieces = pieceCount(mesh.vertexCount, kVertexPiece);
    const ExtraPoints& extra = context.controlPoints;
    std::atomic<std::uint32_t> next{0};
    auto transform = [&](int) {
        takePieces(next, clearPieces + vertexPieces + (extra.count > 0 ? 1 : 0), [&](std::uint32_t piece) {
            if (piece < clearPieces) {
                const std::uint32_t first = piece * kClearPiece, count = std::min(kClearPiece, pixels - first);
                if (!settings.motionBlur) fillWords(context.target.frame + first, count, 0);
                fillWords(reinterpret_cast<std::uint32_t*>(context.target.depth) + first, count, depthClear);
            } else if (piece < clearPieces + vertexPieces) {
                const std::uint32_t first = (piece - clearPieces) * kVertexPiece;
                const int count = static_cast<int>(std::min(kVertexPiece, mesh.vertexCount - first));
                transformPoints(mesh.vertices + first, mesh.screenVertices + first, count, rotation.zoomedMatrix);
                projectPerspective(mesh.screenVertices + first, count, rotation.perspective);
                transformPoints(mesh.vertexNormals + first, mesh.rotatedNormals + first, count,
                                rotation.rotationMatrix);
            } else {
                transformPoints(extra.points, extra.projected, extra.count, rotation.zoomedMatrix);
                projectPerspective(extra.projected, extra.count, rotation.perspective);
                addCentre(extra.projected, 0, static_cast<std::uint32_t>(extra.count), viewport);
            }
        });
    };
    pool.run(transform);

    return model != kSpotLight || drawShadowPass(mesh, *context.shadow, context.shading->textureMap, viewport,
                                                 context.target, context.shadowMask, pool, *context.shadowWork);
}

bool rasterizeFrame(const FrameSettings& settings, FrameContext& context) {
    const Viewport& viewport = *context.viewport;
    const int model = drawnModel(settings);
    Mesh& mesh = *context.mesh;
    WorkerPool& pool = *context.pool;

    const TriangleSource source{&mesh, context.shading, context.shadow->spotLightPosition, model, settings.look};
    const BandClear clear{!settings.motionBlur, depthClearValue(model)};
    switch (drawBanded(source, mesh.screenVertices, static_cast<float>(viewport.centre[0]),
                       static_cast<float>(viewport.centre[1]), clearedInBands(model) ? &clear : nullptr, context.target,
                       pool, *context.bands)) {
        case BandedResult::Drawn: return true;
        case BandedResult::MemoryRefused: return false;
        case BandedResult::NotBanded: break;
    }
    std::atomic<std::uint32_t> next{0};
    auto centre = [&](int) {
        takePieces(next, pieceCount(mesh.vertexCount, kVertexPiece), [&](std::uint32_t piece) {
            const std::uint32_t first = piece * kVertexPiece;
            addCentre(mesh.screenVertices, first, std::min(first + kVertexPiece, mesh.vertexCount), viewport);
        });
    };
    pool.run(centre);
    drawTriangles(source, 0, context.target, *context.drawTarget);
    return true;
}

}  // namespace ostrevan
