#include "render/frame.h"

#include <algorithm>
#include <cmath>


#include "platform/threads.h"
#include "modelling/patch_net.h"
#include "raster/plain_line.h"
#include "render/setup.h"

namespace ostrevan {

namespace {

constexpr std::uint32_t kTransformAffinity = 1;                       // both on processor 0
constexpr std::uint32_t kBandAffinity[4] = {1, 2, 3, 4};

void addCentre(Vec3* points, int count, const Viewport& viewport) {
    const float cx = static_cast<float>(viewport.centre[0]);
    const float cy = static_cast<float>(viewport.centre[1]);
    for (int i = 0; i < count; ++i) {
        points[i].x += cx;
        points[i].y += cy;
    }
}

struct TransformJob {
    FrameContext* context;
    bool projectControlPoints;
};

void positionWorker(void* raw) {
    auto& job = *static_cast<TransformJob*>(raw);
    FrameContext& context = *job.context;
    RotationState& rotation = *context.rotation;
    rotation.zoomedMatrix = rotation.rotationMatrix;
    scaleMatrix(rotation.zoomedMatrix, rotation.zoom);
    const PatchModel* model = currentPatchModel(*context.patches);
    if (job.projectControlPoints && model) {
        Vec3* projected = context.patches->projectedControlPoints;
        transformPoints(model->points, projected, model->pointCount, rotation.zoomedMatrix);
        addCentre(projected, model->pointCount, *context.viewport);
    }
    Mesh& mesh = *context.mesh;
    transformPoints(mesh.vertices, mesh.screenVertices, mesh.vertexCount, rotation.zoomedMatrix);
}

void normalWorker(void* raw) {
    auto& context = *static_cast<TransformJob*>(raw)->context;
    Mesh& mesh = *context.mesh;
    transformPoints(mesh.vertexNormals, mesh.rotatedNormals, mesh.vertexCount,
                    context.rotation->rotationMatrix);
}

struct BandJob {
    const TriangleSource* source;
    int band;
    FrameTarget target;
    DrawTarget* drawTarget;
};

void rasterWorker(void* raw) {
    auto& job = *static_cast<BandJob*>(raw);
    drawTriangles(*job.source, job.band, job.target, *job.drawTarget);
}

void startWorker(WorkerThread& worker, void (*body)(void*), void* argument, std::uint32_t mask) {
    createWorker(worker, body, argument);
    setWorkerTimeCritical(worker);
    setWorkerAffinity(worker, mask);
    resumeWorker(worker);
}

// The green outline around the given screen vertices, kept 1 pixel inside the viewport's edge.
void drawSegmentBox(const FrameSettings& settings, FrameContext& context) {
    const Viewport& viewport = *context.viewport;
    const Vec3* points = context.mesh->screenVertices + settings.segmentFirst;
    float minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (std::uint32_t i = 1; i < settings.segmentCount; ++i) {
        minX = std::min(minX, points[i].x);
        maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    // Each end is kept inside 1 .. VW - 3 and 1 .. VH - 3, both of them: a segment lying wholly
    // off one side would otherwise put the other end outside the frame.
    const float right = static_cast<float>(viewport.VW - 3), bottom = static_cast<float>(viewport.VH - 3);
    maxX = std::clamp(maxX, 1.0f, right);
    maxY = std::clamp(maxY, 1.0f, bottom);
    minX = std::clamp(minX, 1.0f, right);
    minY = std::clamp(minY, 1.0f, bottom);
    DrawTarget& target = *context.drawTarget;
    target.buffer = context.target.frame;
    target.pitch = viewport.VW;
    target.colour = kGreen;
    auto nearest = [](float v) { return static_cast<std::uint16_t>(std::lrint(v)); };
    drawRectangle(target, nearest(minX), nearest(minY), nearest(maxX), nearest(maxY));
}

}  // namespace

std::uint32_t depthClearValue(int shadingModel) {
    return shadingModel == 10 || shadingModel == 15 ? kFloatDepthClear : kIntegerDepthClear;
}

void renderFrame(const FrameSettings& settings, FrameContext& context) {
    const Viewport& viewport = *context.viewport;
    const std::uint32_t pixels = static_cast<std::uint32_t>(viewport.VW) * viewport.VH;
    const int model = settings.shadingModel;

    if (settings.motionBlur)
        fadeFrame(context.target.frame, viewport.VW, viewport.VH, 1);
    else
        fillWords(context.target.frame, pixels, 0);
    fillWords(reinterpret_cast<std::uint32_t*>(context.target.depth), pixels, depthClearValue(model));

    RotationState& rotation = *context.rotation;
    const SinCos z = angleSinCos(rotation.angleZ);
    const SinCos y = angleSinCos(rotation.angleY);
    const SinCos x = angleSinCos(rotation.angleX);
    rotation.rotationMatrix = buildRotation(x.sin, x.cos, y.sin, y.cos, z.sin, z.cos);
    if (rotation.orbited) rotation.rotationMatrix = composeRotation(rotation.rotationMatrix, rotation.orbit);

    WorkerThread workers[4];
    TransformJob transformJob{&context, settings.patchModelShown};
    startWorker(workers[0], positionWorker, &transformJob, kTransformAffinity);
    startWorker(workers[1], normalWorker, &transformJob, kTransformAffinity);
    waitAllWorkers(workers, 2);

    Mesh& mesh = *context.mesh;
    if (model == 0)
        drawShadowPass(mesh, *context.shadow, context.shading->textureMap, viewport, context.target,
                       context.shadowMask);
    applyDragOffsets(*context.editDrag, mesh);
    addCentre(mesh.screenVertices, mesh.vertexCount, viewport);

    const TriangleSource source{&mesh, context.shading, context.shadow->spotLightPosition, model};
    if (model >= 9 && model <= 14) {
        drawTriangles(source, 0, context.target, *context.drawTarget);
    } else {
        const int bands = model == 15 ? 4 : 2;
        BandJob jobs[4];
        // All are created and given their priorities, then their affinities, then resumed.
        for (int b = 0; b < bands; ++b) {
            jobs[b] = {&source, b, context.target, context.drawTarget};
            createWorker(workers[b], rasterWorker, &jobs[b]);
            setWorkerTimeCritical(workers[b]);
        }
        for (int b = 0; b < bands; ++b) setWorkerAffinity(workers[b], kBandAffinity[b]);
        for (int b = 0; b < bands; ++b) resumeWorker(workers[b]);
        waitAllWorkers(workers, bands);
    }

    if (settings.controlNetShown)
        drawControlNet(*context.drawTarget, context.target.frame, viewport, *context.patches);
    if (settings.textureAreaShown)
        drawTextureArea(*context.textureArea, *context.drawTarget, context.target.frame, context.pick);
    if (settings.segmentBoxShown && settings.segmentCount > 0) drawSegmentBox(settings, context);
}

}  // namespace ostrevan
