#include "render/frame.h"

#include "render/bands.h"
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

// The part [first, last) of count items that participant `index` of `participants` takes.
struct Share {
    std::uint32_t first, last;
};
Share shareOf(std::uint64_t count, int index, int participants) {
    return {static_cast<std::uint32_t>(count * static_cast<std::uint64_t>(index) / participants),
            static_cast<std::uint32_t>(count * static_cast<std::uint64_t>(index + 1) / participants)};
}

// Clears a participant's share of a buffer of `words` words; shares start on 64-byte lines so
// that fillWords' aligned blocks stay aligned.
void clearShare(std::uint32_t* buffer, std::uint32_t words, std::uint32_t value, int index, int participants) {
    const std::uint32_t lines = words / 16;
    const Share share = shareOf(lines, index, participants);
    const std::uint32_t first = share.first * 16;
    const std::uint32_t last = index == participants - 1 ? words : share.last * 16;
    if (last > first) fillWords(buffer + first, last - first, value);
}

}  // namespace

std::uint32_t depthClearValue(int shadingModel) {
    return shadingModel == 10 || shadingModel == 15 ? kFloatDepthClear : kIntegerDepthClear;
}

void transformFrame(const FrameSettings& settings, FrameContext& context) {
    const Viewport& viewport = *context.viewport;
    const std::uint32_t pixels = static_cast<std::uint32_t>(viewport.VW) * viewport.VH;
    const int model = settings.shadingModel;

    // The fade reads the rows it has already replaced, so it runs on this thread alone.
    if (settings.motionBlur) fadeFrame(context.target.frame, viewport.VW, viewport.VH, 1);

    RotationState& rotation = *context.rotation;
    const SinCos z = angleSinCos(rotation.angleZ);
    const SinCos y = angleSinCos(rotation.angleY);
    const SinCos x = angleSinCos(rotation.angleX);
    rotation.rotationMatrix = buildRotation(x.sin, x.cos, y.sin, y.cos, z.sin, z.cos);
    rotation.zoomedMatrix = rotation.rotationMatrix;
    scaleMatrix(rotation.zoomedMatrix, rotation.zoom);

    // Each participant clears its share of the buffers and transforms its share of the vertices:
    // every point is transformed on its own, so the shares give the same arrays as one pass.
    Mesh& mesh = *context.mesh;
    WorkerPool& pool = *context.pool;
    const int participants = pool.participants();
    const std::uint32_t depthClear = depthClearValue(model);
    auto transform = [&](int index) {
        if (!settings.motionBlur) clearShare(context.target.frame, pixels, 0, index, participants);
        clearShare(reinterpret_cast<std::uint32_t*>(context.target.depth), pixels, depthClear, index,
                   participants);
        const Share share = shareOf(mesh.vertexCount, index, participants);
        if (share.last > share.first) {
            const int count = static_cast<int>(share.last - share.first);
            transformPoints(mesh.vertices + share.first, mesh.screenVertices + share.first, count,
                            rotation.zoomedMatrix);
            transformPoints(mesh.vertexNormals + share.first, mesh.rotatedNormals + share.first, count,
                            rotation.rotationMatrix);
        }
        const ExtraPoints& extra = context.controlPoints;
        if (index == 0 && extra.count > 0) {
            transformPoints(extra.points, extra.projected, extra.count, rotation.zoomedMatrix);
            addCentre(extra.projected, 0, static_cast<std::uint32_t>(extra.count), viewport);
        }
    };
    pool.run(transform);

    if (model == 0)
        drawShadowPass(mesh, *context.shadow, context.shading->textureMap, viewport, context.target,
                       context.shadowMask);
}

void rasterizeFrame(const FrameSettings& settings, FrameContext& context) {
    const Viewport& viewport = *context.viewport;
    const int model = settings.shadingModel;
    Mesh& mesh = *context.mesh;
    WorkerPool& pool = *context.pool;
    const int participants = pool.participants();

    const TriangleSource source{&mesh, context.shading, context.shadow->spotLightPosition, model};
    if (model >= 9 && model <= 14) {
        auto centre = [&](int index) {
            const Share share = shareOf(mesh.vertexCount, index, participants);
            addCentre(mesh.screenVertices, share.first, share.last, viewport);
        };
        pool.run(centre);
        drawTriangles(source, 0, context.target, *context.drawTarget);
        return;
    }
    drawBanded(source, static_cast<float>(viewport.centre[0]), static_cast<float>(viewport.centre[1]),
               context.target, pool, *context.bands);
}

}  // namespace ostrevan
