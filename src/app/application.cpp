#include "app/application.h"

#include <algorithm>

#include "app/file_commands.h"
#include "app/overlays.h"
#include "app/script_runner.h"
#include "app/window_procedure.h"
#include "modelling/sweeps.h"
#include "platform/clock.h"
#include "platform/pages.h"
#include "render/setup.h"
#include "scene/preparation.h"
#include "shading/light_maps.h"
#include "shading/lights.h"
#include "shading/textures.h"

namespace ostrevan {

namespace {

constexpr int kHeadlessWidth = 1280, kHeadlessHeight = 1024;

bool allocateBuffers(App& app) {
    const std::size_t pixels = static_cast<std::size_t>(app.viewport.VW) * app.viewport.VH;
    PixelBuffers& b = app.buffers;
    b.pixelCount = pixels;
    b.frame = static_cast<std::uint32_t*>(allocatePages(pixels * 4));
    b.depth = static_cast<std::int32_t*>(allocatePages(pixels * 4));
    b.pick = static_cast<std::uint8_t*>(allocatePages(pixels * 6));
    b.shadowMask = static_cast<std::uint8_t*>(allocatePages(pixels));
    if (!b.frame || !b.depth || !b.pick || !b.shadowMask) return false;
    // The first frame would otherwise take a page fault for every page it writes.
    touchPages(b.frame, pixels * 4);
    touchPages(b.depth, pixels * 4);
    touchPages(b.pick, pixels * 6);
    touchPages(b.shadowMask, pixels);
    return true;
}

void releaseBuffers(PixelBuffers& b) {
    releasePages(b.frame, b.pixelCount * 4);
    releasePages(b.depth, b.pixelCount * 4);
    releasePages(b.pick, b.pixelCount * 6);
    releasePages(b.shadowMask, b.pixelCount);
    b = PixelBuffers{};
}

bool measureScreen(App& app, int& width, int& height) {
    if (app.options.screenWidth) {
        width = *app.options.screenWidth;
        height = *app.options.screenHeight;
        return true;
    }
    if (app.options.headless) {
        width = kHeadlessWidth;
        height = kHeadlessHeight;
        return true;
    }
    return primaryDisplaySize(width, height);
}

}  // namespace

int startUp(App& app) {
    initControlPanel(app.panel);
    std::ranges::copy(defaultLights(), app.shading.lights);
    app.dialogs.headless = app.options.headless;
    app.dialogs.interactive = !app.options.headless;
    if (!app.options.objectPath.empty()) app.dialogs.queued.push_back(app.options.objectPath);

    int width = 0, height = 0;
    if (!measureScreen(app, width, height)) {
        messageBox(app.dialogs, "No display found: pass --headless or --screen WxH.", true);
        return 1;
    }
    const auto viewport = makeViewport(width, height);
    if (!viewport) {
        messageBox(app.dialogs,
                   "The screen must be at least 408 by 108 pixels (and at most 65535 by 65505): "
                   "smaller ones leave no room for the viewport.",
                   true);
        return 1;
    }
    app.viewport = *viewport;
    app.pool = std::make_unique<WorkerPool>(app.options.threads ? *app.options.threads : defaultThreadCount());
    if (!allocateBuffers(app)) {
        messageBox(app.dialogs, "Startup failed.", true);
        return 1;
    }
    app.pick = PickBuffer{app.buffers.pick, app.viewport.VW, app.viewport.VH};
    app.textureArea = initialTextureArea(app.viewport);
    const int clientWidth = app.viewport.SW, clientHeight = app.viewport.SH + kNameStripHeight;
    if (app.options.headless) {
        app.window = createHeadlessWindow(clientWidth, clientHeight);
    } else {
        std::string error;
        app.window = createSdlWindow(kCaption, clientWidth, clientHeight, error);
        if (!app.window) {
            messageBox(app.dialogs, "Could not open the window: " + error, true);
            return 1;
        }
    }
    if (!app.window) {
        messageBox(app.dialogs, "Startup failed.", true);
        return 1;
    }

    initPatchSets(app.patches);
    makePatchTablesZeroBased(app.patches);
    app.rotation.zoom = static_cast<float>(app.viewport.VH / 2);
    normalizeShadowPlane(app.shadow.shadowPlane);
    initProfile(app.profile.curve, app.random, timeStampLow16());

    switch (openObjectFile(app)) {
        case ObjectOpenResult::Loaded: break;
        case ObjectOpenResult::Cancelled: return 0;
        case ObjectOpenResult::Failed: return 1;
    }
    refreshCurrentObject(app);

    normalizeLights(app.shading.lights);
    buildEnvironmentMap(app.shading.lights, app.shading.environmentMap);
    buildShadeMap(app.shading.lights, app.shading.shadeMap);
    rebuildBumpMap(app);
    fillStripeTexture(app.shading.textureMap);

    drawControlPanel(app.panel, app.drawTarget);
    copyControlPanel(app);
    return -1;
}

void shutDown(App& app) {
    releaseBuffers(app.buffers);
    releaseMeshArrays(app.mesh, false);
    app.window.reset();
}

namespace {

void advanceRotation(App& app) {
    const bool editing = buttonState(app.panel, ButtonId::EditMesh) != 0;
    const std::uint32_t step = buttonState(app.panel, ButtonId::RunStop) == 1 && !editing ? 1 : 0;
    RotationState& r = app.rotation;
    switch (buttonState(app.panel, ButtonId::Rotary)) {
        case 0: r.angleY = (r.angleY + step) % 256; break;
        case 1: r.angleX = (r.angleX + step) % 256; break;
        case 2: r.angleZ = (r.angleZ + step) % 256; break;
        default:
            r.angleY = app.input.customRotation[1] % 256u;
            r.angleX = app.input.customRotation[0] % 256u;
            break;
    }
}

}  // namespace

FrameContext frameContext(App& app) {
    FrameTarget target{app.buffers.frame, app.buffers.depth,
                       reinterpret_cast<float*>(app.buffers.depth), app.viewport.VW, app.viewport.VH};
    ExtraPoints controlPoints;
    const PatchModel* model = currentPatchModel(app.patches);
    if (model && buttonState(app.panel, ButtonId::BezierSurface) != kBezierMain)
        controlPoints = {model->points, app.patches.projectedControlPoints, model->pointCount};
    return FrameContext{&app.viewport, target, &app.mesh, &app.rotation, &app.shading, &app.drawTarget,
                        controlPoints, &app.shadow, app.buffers.shadowMask, app.pool.get(), &app.bands};
}

void renderFrame(App& app, const FrameSettings& settings) {
    FrameContext context = frameContext(app);
    transformFrame(settings, context);
    applyDragOffsets(app.editDrag, app.mesh);
    rasterizeFrame(settings, context);
    drawOverlays(app);
}

int textureMapping(const App& app) { return buttonState(app.panel, ButtonId::TextureMapping); }

void refreshCurrentObject(App& app) { refreshObject(app.mesh, textureMapping(app)); }

int panelLeft(const Viewport& viewport) { return viewport.SW - kPanelWidth; }

int profileTop(const Viewport& viewport) { return viewport.SH - 5 * kBottomStrip; }

FrameSettings frameSettings(const App& app) {
    FrameSettings settings;
    settings.shadingModel = buttonState(app.panel, ButtonId::DrawModel);
    settings.motionBlur = buttonState(app.panel, ButtonId::MotionBlur) == 0;
    return settings;
}

bool mainLoopIteration(App& app) {
    const FrameSettings settings = frameSettings(app);
    renderFrame(app, settings);
    const int editMode = buttonState(app.panel, ButtonId::EditMesh);
    if (editMode != kEditOff) drawEditMarkers(app.mesh, editMode, app.buffers.frame, app.pick);
    advanceRotation(app);

    Window& window = *app.window;
    window.copyBitmap(0, kNameStripHeight, app.viewport.VW, app.viewport.VH, app.buffers.frame);
    copyControlPanel(app);
    if (sweptObjectOf(buttonState(app.panel, ButtonId::CurrentObject)) != SweptObject::none) {
        drawProfilePanel(app.profile.curve, app.profilePanel);
        window.copyBitmap(panelLeft(app.viewport), profileTop(app.viewport), kProfilePanelSize,
                          kProfilePanelSize, app.profilePanel);
    }
    countFrame(app.status, monotonicSeconds());
    expireNotice(app.status, monotonicSeconds());
    drawNameStrip(app, settings.shadingModel);

    if (editMode == kEditOff && buttonState(app.panel, ButtonId::Speed) == 0) sleepMilliseconds(3);

    stepScript(app);
    app.script.lastPeekEmpty = !window.peekMessage();
    if (app.script.lastPeekEmpty) return true;
    const Message message = window.getMessage();
    if (message.kind == MessageKind::Quit) {
        app.exitCode = message.exitCode;
        return false;
    }
    windowProcedure(app, message);
    return true;
}

int runApplication(App& app) {
    const int status = startUp(app);
    if (status < 0) {
        while (mainLoopIteration(app)) {
        }
    }
    shutDown(app);
    if (status >= 0) return status;
    return app.failed ? 1 : app.exitCode;
}

}  // namespace ostrevan
