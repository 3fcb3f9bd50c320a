// Frame benchmark: renders a turning object under each of the sixteen shading models in a
// viewport of a 1280 x 1024 screen and prints the time per frame.
//   ostrevan-bench [object file] [frames per model]
// The object defaults to samples/teapot.3ds (run from the source folder), 60 frames.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/pages.h"
#include "render/frame.h"
#include "render/setup.h"
#include "render/shadow.h"
#include "scene/object_file.h"
#include "scene/preparation.h"
#include "shading/bump_map.h"
#include "shading/light_maps.h"
#include "shading/lights.h"
#include "shading/textures.h"

using namespace ostrevan;

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "samples/teapot.3ds";
    const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;

    const std::optional<Viewport> maybeViewport = makeViewport(1280, 1024);
    if (!maybeViewport) return 1;
    const Viewport viewport = *maybeViewport;
    const std::size_t pixels = static_cast<std::size_t>(viewport.VW) * viewport.VH;

    ObjectImage image;
    Mesh mesh;
    if (!loadObjectImage(path, image) || !buildMeshFromImage(image, mesh)) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    refreshObject(mesh, 0);

    auto shading = std::make_unique<ShadingResources>();
    const std::array<Light, kLightCount> lights = defaultLights();
    std::copy(lights.begin(), lights.end(), shading->lights);
    normalizeLights(shading->lights);
    buildEnvironmentMap(shading->lights, shading->environmentMap);
    buildShadeMap(shading->lights, shading->shadeMap);
    fillStripeTexture(shading->textureMap);
    RandomGenerator random;
    buildBumpMap(BumpSource::Random, shading->textureMap, random, shading->bumpMap);

    auto* frame = static_cast<std::uint32_t*>(allocatePages(pixels * 4));
    auto* depth = static_cast<std::int32_t*>(allocatePages(pixels * 4));
    auto* mask = static_cast<std::uint8_t*>(allocatePages(pixels));
    if (!frame || !depth || !mask) return 1;

    ShadowState shadow;
    normalizeShadowPlane(shadow.shadowPlane);
    RotationState rotation;
    rotation.zoom = static_cast<float>(viewport.VH / 2);
    DrawTarget drawTarget;
    FrameContext context{&viewport, {frame, depth, reinterpret_cast<float*>(depth), viewport.VW, viewport.VH},
                         &mesh, &rotation, shading.get(), shadow.spotLightPosition, &drawTarget,
                         &shadow, mask};

    std::printf("%s: %u vertices, %u triangles, viewport %u x %u, %d frames per model\n", path.c_str(),
                mesh.vertexCount, mesh.triangleCount, viewport.VW, viewport.VH, frames);
    std::printf("model  mean ms  best ms  name\n");
    for (int model = 0; model < kShadingModelCount; ++model) {
        FrameSettings settings;
        settings.shadingModel = model;
        double total = 0, best = 1e30;
        for (int f = 0; f < frames; ++f) {
            rotation.angleY = static_cast<std::uint32_t>(f) % 256;
            const auto start = std::chrono::steady_clock::now();
            renderFrame(settings, context);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            total += ms;
            best = std::min(best, ms);
        }
        std::printf("%5d  %7.3f  %7.3f  %s%s\n", model, total / frames, best, shadingModelName(model),
                    shadingModelDrawn(model) ? "" : " (not drawn yet)");
    }
    releasePages(frame, pixels * 4);
    releasePages(depth, pixels * 4);
    releasePages(mask, pixels);
    releaseMeshArrays(mesh, false);
    return 0;
}
