#include "app/application.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <vector>

#include "app/background.h"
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

constexpr char kStartupFailed[] = "ostrevan: Startup failed.\n";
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
            std::fputs(kStartupFailed, stderr);
            return 1;
        }
    } else {
        std::string error;
        app.window = createSdlWindow(kCaption, width, height, error);
        if (!app.window) {
            std::fprintf(stderr, "Could not open a window (%s). Run with --headless to render without a display.\n",
                         error.c_str());
            return 1;
        }
    }
    // A window fitted to the desktop takes its layout from the client area it was given.
    app.window->clientSize(width, height);
    const auto viewport = viewportForClient(width, height);
    if (!viewport) {
        std::fprintf(stderr, "ostrevan: %s\n", screenSizeError().c_str());
        return 1;
    }
    app.viewport = *viewport;
    app.pool = std::make_unique<WorkerPool>(app.options.threads ? *app.options.threads : defaultThreadCount());
    if (!allocateBuffers(app.buffers, app.viewport)) {
        std::fputs(kStartupFailed, stderr);
        return 1;
    }
    app.pick = PickBuffer{app.buffers.pick, app.viewport.VW, app.viewport.VH};
    app.textureArea = initialTextureArea(app.viewport);

    initPatchSets(app.patches);
    makePatchTablesZeroBased(app.patches);
    app.rotation.zoom = static_cast<float>(app.viewport.VH / 2);
    normalizeShadowPlane(app.shadow.shadowPlane);
    initProfile(app.profile.curve, app.random, timeStampLow16());

    normalizeLights(app.shading.lights);
    buildEnvironmentMap(app.shading.lights, app.shading.environmentMap);
    buildShadeMap(app.shading.lights, app.shading.shadeMap);
    rebuildBumpMap(app);
    fillStripeTexture(app.shading.textureMap);
    drawControlPanel(app.panel, app.drawTarget);
    copyControlPanel(app);

    // The object, and then the --texture file, are opened beside the loop: a window answers
    // (and draws its panel) while they load. Headless they are in place before the first script
    // line, as the script expects.
    askForFile(app, ChooserPurpose::StartupObject);
    if (!app.options.headless) return -1;
    finishBackgroundWork(app);
    if (app.failed) return 1;
    return app.mesh.triangleCount == 0 ? 0 : -1;  // none: the start-up dialog was cancelled
}

void shutDown(App& app) {
    app.task.reset();  // work still in progress is given up, its child process ended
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
                       reinterpret_cast<float*>(app.buffers.depth), app.viewport.VW, app.viewport.VH};
    ExtraPoints controlPoints;
    const PatchModel* model = currentPatchModel(app.patches);
    if (model && buttonState(app.panel, ButtonId::BezierSurface) != kBezierMain)
        controlPoints = {model->points, app.patches.projectedControlPoints, model->pointCount};
    return FrameContext{&app.viewport, target, &app.mesh, &app.rotation, &app.shading, &app.drawTarget,
                        controlPoints, &app.shadow, app.buffers.shadowMask, app.pool.get(), &app.bands,
                        &app.shadowWork};
}

bool renderFrame(App& app, const FrameSettings& settings) {
    FrameContext context = frameContext(app);
    if (!transformFrame(settings, context)) return false;
    applyDragOffsets(app.editDrag, app.mesh);
    if (!rasterizeFrame(settings, context)) return false;
    drawOverlays(app);
    return true;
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
// differ without any input: the angles moved, or a motion-blur trail is still fading. A frame
// whose memory is refused is not shown: the window keeps the last one, a notice says why, and
// the next iteration tries again.
void drawFrame(App& app, const FrameSettings& settings) {
    if (!renderFrame(app, settings)) {
        postNotice(app, kFrameMemoryNotice);
        app.pictureChanging = true;
        return;
    }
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
        try {
            app.lastFrame.assign(frame, frame + app.buffers.pixelCount);
        } catch (const std::bad_alloc&) {
            // Without the copy the trail cannot be seen to end: keep drawing.
            std::vector<std::uint32_t>().swap(app.lastFrame);
            app.pictureChanging = true;
        }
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
        std::uint32_t background[kProfilePanelSize];
        std::fill_n(background, kProfilePanelSize, kClientBackground);
        for (int row = 0; row < kProfilePanelSize; ++row)
            window.copyBitmap(panelLeft(app.viewport), profileTop(app.viewport) + row, kProfilePanelSize, 1, background);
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

// How long a still window waits for input before it looks at its notice, or at the work beside
// the loop, again.
int idleWaitMilliseconds(const App& app, double now) {
    constexpr int kLongest = 500, kWhileWorking = 50;
    const StatusState& status = app.status;
    if (app.task) return kWhileWorking;
    if (status.notice.empty()) return kLongest;
    return std::clamp(static_cast<int>((status.noticeUntil - now) * 1000) + 1, 1, kLongest);
}

}  // namespace

bool mainLoopIteration(App& app) {
    collectBackgroundWork(app);
    const FrameSettings settings = frameSettings(app);
    // A still picture is not drawn again: it would come out the same. Neither is one that
    // nobody could see; it is drawn once the window shows again, nor one before the start-up
    // object has been opened.
    Window& window = *app.window;
    const bool drawing = app.pictureChanging && window.shown() && app.mesh.triangleCount > 0;
    if (drawing)
        drawFrame(app, settings);
    else
        markIdle(app.status, monotonicSeconds());
    expireNotice(app.status, monotonicSeconds());
    app.status.activity = backgroundActivity(app, monotonicSeconds());
    drawNameStrip(app, settings.shadingModel);

    stepScript(app);
    app.script.lastPeekEmpty = !window.peekMessage();
    if (app.script.lastPeekEmpty && !drawing && !app.script.active)
        app.script.lastPeekEmpty = !window.waitMessage(idleWaitMilliseconds(app, monotonicSeconds()));
    if (app.script.lastPeekEmpty) return true;
    const Message message = window.getMessage();
    if (message.kind == MessageKind::Quit) {
        app.exitCode = message.exitCode;
        return false;
    }
    try {
        windowProcedure(app, message);
    } catch (const std::bad_alloc&) {
        // The commands keep their records whole when memory is refused; this is the last
        // guard, so that no refusal the commands do not foresee ends the program.
        postNotice(app, "not enough memory to finish handling the last input");
    }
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
