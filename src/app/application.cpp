#include "app/application.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/camera.h"
#include "app/file_commands.h"
#include "app/layout.h"
#include "app/overlays.h"
#include "app/script_runner.h"
#include "app/window_procedure.h"
#include "modelling/sweeps.h"
#include "platform/client_area.h"
#include "platform/clock.h"
#include "render/setup.h"
#include "scene/preparation.h"
#include "shading/light_maps.h"
#include "shading/lights.h"
#include "shading/textures.h"

namespace ostrevan {

namespace {

constexpr int kHeadlessWidth = 1280, kHeadlessHeight = 1024;

// The client size to open with: --screen's layout (width by height + 30, both even), the
// headless default, or 0 x 0 for a window that fills the desktop's usable area.
void requestedClientSize(const App& app, int& width, int& height) {
    width = height = 0;
    if (app.options.screenWidth) {
        width = *app.options.screenWidth & ~1;
        height = (*app.options.screenHeight & ~1) + kNameStripHeight;
    } else if (app.options.headless) {
        width = kHeadlessWidth;
        height = kHeadlessHeight + kNameStripHeight;
    }
}

}  // namespace

int startUp(App& app) {
    initControlPanel(app.panel);
    std::ranges::copy(defaultLights(), app.shading.lights);
    app.dialogs.headless = app.options.headless;
    app.dialogs.interactive = !app.options.headless;
    if (!app.options.objectPath.empty())
        app.dialogs.queued.push_back(app.options.objectPath);
    else
        takeLeadingDialogAnswers(app);

    int width = 0, height = 0;
    requestedClientSize(app, width, height);
    if (app.options.headless) {
        app.window = createHeadlessWindow(width, height);
        if (!app.window) {
            messageBox(app.dialogs, "Startup failed.", true);
            return 1;
        }
    } else {
        std::string error;
        app.window = createSdlWindow(kCaption, width, height, error);
        if (!app.window) {
            // Where no window opens no message box shows either, and SDL may hand the box to
            // a helper (zenity) that fails without a word: the message goes to the terminal.
            std::fprintf(stderr, "Could not open a window (%s). Run with --headless to render without a display.\n",
                         error.c_str());
            return 1;
        }
    }
    // A window fitted to the desktop takes its layout from the client area it was given.
    app.window->clientSize(width, height);
    const auto viewport = viewportForClient(width, height);
    if (!viewport) {
        messageBox(app.dialogs, screenSizeError(), true);
        return 1;
    }
    app.viewport = *viewport;
    app.pool = std::make_unique<WorkerPool>(app.options.threads ? *app.options.threads : defaultThreadCount());
    if (!allocateBuffers(app.buffers, app.viewport)) {
        messageBox(app.dialogs, "Startup failed.", true);
        return 1;
    }
    app.pick = PickBuffer{app.buffers.pick, app.viewport.VW, app.viewport.VH};
    app.textureArea = initialTextureArea(app.viewport);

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
    startView(app.rotation, app.mesh, app.viewport);

    normalizeLights(app.shading.lights);
    buildEnvironmentMap(app.shading.lights, app.shading.environmentMap);
    buildShadeMap(app.shading.lights, app.shading.shadeMap);
    rebuildBumpMap(app);
    fillStripeTexture(app.shading.textureMap);
    if (!app.options.texturePath.empty() && !loadTextureFrom(app, app.options.texturePath)) return 1;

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
    const bool editing = buttonState(app.panel, ButtonId::EditMesh) != kEditOff;
    const std::uint32_t step = buttonState(app.panel, ButtonId::RunStop) == kRunning && !editing ? 1 : 0;
    RotationState& r = app.rotation;
    switch (buttonState(app.panel, ButtonId::Rotary)) {
        case kRotateY: r.angleY = (r.angleY + step) % 256; break;
        case kRotateX: r.angleX = (r.angleX + step) % 256; break;
        case kRotateZ: r.angleZ = (r.angleZ + step) % 256; break;
        default:
            r.angleY = app.input.customRotation[1] % 256u;
            r.angleX = app.input.customRotation[0] % 256u;
            break;
    }
}

}  // namespace

FrameContext frameContext(App& app) {
    FrameTarget target{app.buffers.frame, app.buffers.depth,
                       reinterpret_cast<float*>(app.buffers.depth.data()), app.viewport.VW, app.viewport.VH};
    ExtraPoints controlPoints;
    const PatchModel* model = currentPatchModel(app.patches);
    if (model && buttonState(app.panel, ButtonId::BezierSurface) != kBezierMain)
        controlPoints = {model->points, app.patches.projectedControlPoints, model->pointCount};
    return FrameContext{&app.viewport, target, &app.mesh, &app.rotation, &app.shading, &app.drawTarget,
                        controlPoints, &app.shadow, app.buffers.shadowMask, app.pool.get(), &app.bands,
                        &app.shadowWork};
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

void clearCustomRotation(App& app) {
    app.input.customRotation[0] = app.input.customRotation[1] = 0;
    app.input.customBase[0] = app.input.customBase[1] = 0;
}

int panelLeft(const Viewport& viewport) { return viewport.SW - kPanelWidth; }

int profileTop(const Viewport& viewport) {
    return std::max(viewport.SH - 5 * kBottomStrip, kControlPanelHeight);
}

FrameSettings frameSettings(const App& app) {
    FrameSettings settings;
    settings.shadingModel = buttonState(app.panel, ButtonId::DrawModel);
    settings.motionBlur = buttonState(app.panel, ButtonId::MotionBlur) == kOn;
    return settings;
}

namespace {

// Renders and presents one frame. Afterwards pictureChanging says whether the next frame could
// differ without any input: the angles moved, or a motion-blur trail is still fading.
void drawFrame(App& app, const FrameSettings& settings) {
    renderFrame(app, settings);
    const int editMode = buttonState(app.panel, ButtonId::EditMesh);
    if (editMode != kEditOff) drawEditMarkers(app.mesh, editMode, app.buffers.frame, app.pick);
    const RotationState before = app.rotation;
    advanceRotation(app);
    const RotationState& after = app.rotation;
    app.pictureChanging = before.angleX != after.angleX || before.angleY != after.angleY ||
                          before.angleZ != after.angleZ;
    if (settings.motionBlur) {
        // The fade works on the last image: the picture is still once a frame repeats it.
        const std::uint32_t* frame = app.buffers.frame;
        if (!std::equal(frame, frame + app.buffers.pixelCount, app.lastFrame.begin(), app.lastFrame.end()))
            app.pictureChanging = true;
        app.lastFrame.assign(frame, frame + app.buffers.pixelCount);
    }

    Window& window = *app.window;
    window.copyBitmap(0, kNameStripHeight, app.viewport.VW, app.viewport.VH, app.buffers.frame);
    if (app.help.shown)
        window.copyBitmap((app.viewport.VW - app.help.width) / 2,
                          kNameStripHeight + (app.viewport.VH - app.help.height) / 2, app.help.width,
                          app.help.height, app.help.pixels.data());
    const bool profileShown = sweptObjectOf(buttonState(app.panel, ButtonId::CurrentObject)) != SweptObject::none;
    // Once no swept object is current nothing draws the panel's place: it gets the background
    // again (before the control panel, which a small screen lets it overlap).
    if (app.profilePanelShown && !profileShown) {
        const std::vector<std::uint32_t> background(kProfilePanelSize * kProfilePanelSize, kClientBackground);
        window.copyBitmap(panelLeft(app.viewport), profileTop(app.viewport), kProfilePanelSize,
                          kProfilePanelSize, background.data());
    }
    app.profilePanelShown = profileShown;
    copyControlPanel(app);
    if (profileShown) {
        drawProfilePanel(app.profile.curve, app.profilePanel);
        window.copyBitmap(panelLeft(app.viewport), profileTop(app.viewport), kProfilePanelSize,
                          kProfilePanelSize, app.profilePanel);
    }
    countFrame(app.status, monotonicSeconds());
    if (editMode == kEditOff && buttonState(app.panel, ButtonId::Speed) == kSpeedIdle) sleepMilliseconds(3);
}

// How long a still window waits for input before it looks at its notice again.
int idleWaitMilliseconds(const StatusState& status, double now) {
    constexpr int kLongest = 500;
    if (status.notice.empty()) return kLongest;
    return std::clamp(static_cast<int>((status.noticeUntil - now) * 1000) + 1, 1, kLongest);
}

}  // namespace

bool mainLoopIteration(App& app) {
    const FrameSettings settings = frameSettings(app);
    // A still picture is not drawn again: it would come out the same. Neither is one that
    // nobody could see; it is drawn once the window shows again.
    Window& window = *app.window;
    const bool drawing = app.pictureChanging && window.shown();
    if (drawing)
        drawFrame(app, settings);
    else
        markIdle(app.status, monotonicSeconds());
    expireNotice(app.status, monotonicSeconds());
    drawNameStrip(app, settings.shadingModel);

    stepScript(app);
    app.script.lastPeekEmpty = !window.peekMessage();
    if (app.script.lastPeekEmpty && !drawing && !app.script.active)
        app.script.lastPeekEmpty = !window.waitMessage(idleWaitMilliseconds(app.status, monotonicSeconds()));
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
