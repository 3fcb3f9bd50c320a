#include "render/frame.h"


#include "platform/threads.h"
#include "render/setup.h"

namespace ostrevan {

namespace {

constexpr std::uint32_t kTransformAffinity = 1;                       // both on processor 0
constexpr std::uint32_t kBandAffinity[4] = {1, 2, 3, 4};

void positionWorker(void* raw) {
    auto& context = *static_cast<FrameContext*>(raw);
    RotationState& rotation = *context.rotation;
    rotation.zoomedMatrix = rotation.rotationMatrix;
    scaleMatrix(rotation.zoomedMatrix, rotation.zoom);
    Mesh& mesh = *context.mesh;
    transformPoints(mesh.vertices, mesh.screenVertices, mesh.vertexCount, rotation.zoomedMatrix);
}

void normalWorker(void* raw) {
    auto& context = *static_cast<FrameContext*>(raw);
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

void addCentre(Vec3* points, int count, const Viewport& viewport) {
    const float cx = static_cast<float>(viewport.centre[0]);
    const float cy = static_cast<float>(viewport.centre[1]);
    for (int i = 0; i < count; ++i) {
        points[i].x += cx;
        points[i].y += cy;
    }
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

    WorkerThread workers[4];
    startWorker(workers[0], positionWorker, &context, kTransformAffinity);
    startWorker(workers[1], normalWorker, &context, kTransformAffinity);
    waitAllWorkers(workers, 2);

    Mesh& mesh = *context.mesh;
    if (model == 0 && context.shadow != nullptr && context.shadowMask != nullptr)
        drawShadowPass(mesh, *context.shadow, context.shading->textureMap, viewport, context.target,
                       context.shadowMask);
    addCentre(mesh.screenVertices, mesh.vertexCount, viewport);

    const TriangleSource source{&mesh, context.shading, context.spotLightPosition, model};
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
}

}  // namespace ostrevan
