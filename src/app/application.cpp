#include "app/application.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <system_error>
#include <thread>
#include <tuple>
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
#include "platform/pages.h"
#include "platform/sdl_library.h"
#include "render/perspective.h"
#include "render/setup.h"
#include "scene/preparation.h"
#include "shading/light_maps.h"
#include "shading/lights.h"
#include "shading/textures.h"

namespace ostrevan {

namespace {

constexpr char kStartupFailed[] = "ostrevan: Startup failed.\n";
constexpr int kHeadlessWidth = 1280, kHeadlessHeight = 1024;

// The client size to open with at a scale: --screen's layout (width by height + 30 x scale,
// both even), the headless default, or 0 x 0 for a window that fills the desktop's usable area.
void requestedClientSize(const App& app, int scale, int& width, int& height) {
    width = height = 0;
    if (app.options.screenWidth) {
        width = *app.options.screenWidth & ~1;
        height = (*app.options.screenHeight & ~1) + kNameStripHeight * scale;
    } else if (app.options.headless) {
        width = kHeadlessWidth;
        height = kHeadlessHeight + kNameStripHeight * scale;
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
    // An object named up front starts opening now: its importer reads the file while the window,
    // the buffers and the maps below are made. Anything else (a cancel, the chooser) waits for the
    // window. The pool is made first: its threads are all waiting once it is, so the importer's
    // fork never meets a thread that is still starting.
    app.pool = std::make_unique<WorkerPool>(app.options.threads ? *app.options.threads : defaultThreadCount());
    // A window run opens SDL2 and SDL2_image before any worker process is forked: a fork while
    // this thread is inside the loader would leave the worker's own loading of a library (an
    // image decoder for a file with images) waiting for ever. A failure is told when the window
    // is made.
    if (!app.options.headless) {
        std::string later;
        sdlImageLoader(later);
    }
    const bool named = !app.dialogs.queued.empty() && app.dialogs.queued.front().has_value();
    if (named) askForFile(app, ChooserPurpose::StartupObject);

    // A window learns the desktop's scale once it is open; the size it opens with is checked at
    // the scale asked for, or at the least one.
    int scale = app.options.scale.value_or(1);
    int width = 0, height = 0;
    requestedClientSize(app, scale, width, height);
    if ((width != 0 || height != 0) && !viewportForClient(width, height, false, scale)) {
        std::fprintf(stderr, "ostrevan: %s; see --help\n", screenSizeError(scale).c_str());
        return 2;  // a --screen size that --scale leaves no room in: a bad option too
    }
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
    if (!app.options.scale && app.window->desktopScale() != scale) {
        scale = app.window->desktopScale();
        int scaledWidth = 0, scaledHeight = 0;
        requestedClientSize(app, scale, scaledWidth, scaledHeight);
        if (scaledHeight != height) app.window->resizeClient(scaledWidth, scaledHeight);
    }
    // The user cannot make the window too small for the panels at this scale.
    app.window->setMinimumClientSize(kPanelWidth * scale + kMinViewport,
                                     (kNameStripHeight + kBottomStrip) * scale + kMinViewport);
    // A window fitted to the desktop takes its layout from the client area it was given.
    app.window->clientSize(width, height);
    const auto viewport = viewportForClient(width, height, false, scale);
    if (!viewport) {
        std::fprintf(stderr, "ostrevan: %s\n", screenSizeError(scale).c_str());
        return 1;
    }
    app.viewport = *viewport;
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

    // The object (unless it started above), and then the --texture file, are opened beside the
    // loop: a window answers (and draws its panel) while they load. Headless they are in place
    // before the first script line, as the script expects.
    if (!named) askForFile(app, ChooserPurpose::StartupObject);
    if (!app.options.headless) return -1;
    finishBackgroundWork(app);
    if (app.failed) return 1;
    return app.mesh.triangleCount == 0 ? 0 : -1;  // none: the start-up dialog was cancelled
}

void shutDown(App& app) {
    app.task.reset();  // work still in progress is given up, its child process ended
    releaseBuffers(app.buffers);
    // The object's arrays and the frame's records are the bulk of the process's memory: their
    // pages go back on all the workers at once before the arrays are released.
    const Mesh& m = app.mesh;
    std::vector<MemoryBlock> blocks = {{m.vertices, m.vertices.bytes()},
                                       {m.triangles, m.triangles.bytes()},
                                       {m.faceNormals, m.faceNormals.bytes()},
                                       {m.vertexNormals, m.vertexNormals.bytes()},
                                       {m.rotatedNormals, m.rotatedNormals.bytes()},
                                       {m.screenVertices, m.screenVertices.bytes()},
                                       {m.textureCoords, m.textureCoords.bytes()}};
    const auto add = [&](auto& records) { blocks.push_back({records.data(), records.size() * sizeof(records[0])}); };
    std::apply([&](auto&... records) { (add(records), ...); }, app.bands.vertices);
    add(app.bands.triangleWords);
    add(app.shadowWork.points);
    // An imported object's image holds the importer's answer, shared memory, whose pages the
    // system frees on the one thread that unmaps them: that thread runs beside the workers.
    ObjectImage image = std::move(app.image);
    std::thread releaser;
    try {
        releaser = std::thread([&image] { image = ObjectImage{}; });
    } catch (const std::system_error&) {
        // No thread: the image goes after the rest.
    }
    dropPages(blocks, app.pool.get());
    if (releaser.joinable()) releaser.join();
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

bool renderFrame(App& app, const FrameSettings& settings) {
    app.viewport.centre[0] = app.viewport.VW / 2 + app.rotation.panX;
    app.viewport.centre[1] = app.viewport.VH / 2 + app.rotation.panY;
    app.rotation.perspective =
        app.perspectiveShown
            ? perspectiveDistance(app.rotation.zoom, static_cast<float>(boundingRadius(app.mesh, app.pool.get())))
            : 0;
    FrameContext context = frameContext(app);
    if (!transformFrame(settings, context)) return false;
    applyDragOffsets(app.editDrag, app.mesh);
    if (!rasterizeFrame(settings, context)) return false;
    drawOverlays(app);
    return true;
}

int textureMapping(const App& app) { return buttonState(app.panel, ButtonId::TextureMapping); }

void refreshCurrentObject(App& app) { refreshObject(app.mesh, textureMapping(app), app.pool.get()); }

void clearCustomRotation(App& app) {
    app.input.customRotation[0] = app.input.customRotation[1] = 0;
    app.input.customBase[0] = app.input.customBase[1] = 0;
}

int panelLeft(const Viewport& viewport) { return viewport.SW - kPanelWidth * viewport.scale; }

int profileTop(const Viewport& viewport) {
    return std::max(viewport.SH - 5 * kBottomStrip * viewport.scale, kControlPanelHeight * viewport.scale);
}

FrameSettings frameSettings(const App& app) {
    FrameSettings settings;
    settings.shadingModel = buttonState(app.panel, ButtonId::DrawModel);
    settings.motionBlur = buttonState(app.panel, ButtonId::MotionBlur) == kOn;
    settings.fileLook = app.fileLook;
    settings.look = &app.look;
    return settings;
}

namespace {

// Speed "idle": a window draws no more frames a second than its display shows, each frame
// starting one refresh period after the last one did (or at once when drawing took longer);
// without a display the frame pauses 3 ms.
void paceFrame(App& app) {
    const int refresh = app.window->refreshRate();
    if (refresh <= 0) {
        sleepMilliseconds(3);
        return;
    }
    const double now = monotonicSeconds();
    app.nextFrameAt = std::max(app.nextFrameAt + 1.0 / refresh, now);
    sleepUntil(app.nextFrameAt);
}

// The frame as the window shows it: the frame buffer itself, or, with a --background colour
// other than black, a copy with that colour wherever no object was drawn. The frame buffer
// stays as drawn, since the motion-blur fade goes on from it.
const std::uint32_t* shownFrame(App& app, int shadingModel) {
    const std::uint32_t colour = app.options.picture.background.colour;
    const std::uint32_t* frame = app.buffers.frame;
    if (colour == 0) return frame;
    const auto* depth = reinterpret_cast<const std::uint32_t*>(app.buffers.depth.data());
    const std::uint32_t depthClear = depthClearValue(shadingModel);
    app.shownFrame.resize(app.buffers.pixelCount);
    for (std::size_t i = 0; i < app.buffers.pixelCount; ++i)
        app.shownFrame[i] = backgroundPixel(frame[i], depth[i], depthClear) ? colour : frame[i];
    return app.shownFrame.data();
}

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
    const int top = nameStripHeight(app.viewport), scale = app.viewport.scale;
    window.copyBitmap(0, top, app.viewport.VW, app.viewport.VH, shownFrame(app, settings.shadingModel));
    if (app.help.shown)
        copyScaledBitmap(window, (app.viewport.VW - app.help.width * scale) / 2,
                         top + (app.viewport.VH - app.help.height * scale) / 2, app.help.width, app.help.height,
                         app.help.pixels.data(), scale);
    const bool profileShown = sweptObjectOf(buttonState(app.panel, ButtonId::CurrentObject)) != SweptObject::none;
    // Once no swept object is current nothing draws the panel's place: it gets the background
    // again (before the control panel, which a small screen lets it overlap).
    if (app.profilePanelShown && !profileShown) {
        const std::vector<std::uint32_t> background(kProfilePanelSize * kProfilePanelSize, kClientBackground);
        copyScaledBitmap(window, panelLeft(app.viewport), profileTop(app.viewport), kProfilePanelSize,
                         kProfilePanelSize, background.data(), scale);
    }
    app.profilePanelShown = profileShown;
    copyControlPanel(app);
    if (profileShown) {
        drawProfilePanel(app.profile.curve, app.profilePanel);
        copyScaledBitmap(window, panelLeft(app.viewport), profileTop(app.viewport), kProfilePanelSize,
                         kProfilePanelSize, app.profilePanel, scale);
    }
    countFrame(app.status, monotonicSeconds());
    if (editMode == kEditOff && buttonState(app.panel, ButtonId::Speed) == kSpeedIdle) paceFrame(app);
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
    // object has been opened, nor one after the script has closed the window.
    Window& window = *app.window;
    const bool drawing =
        app.pictureChanging && window.shown() && app.mesh.triangleCount > 0 && !app.script.finished;
    if (drawing) {
        try {
            drawFrame(app, settings);
        } catch (const std::bad_alloc&) {
            // Copies on the way to the window (a scaled panel, a coloured background) may be
            // refused too: the window keeps what it showed, and the next iteration tries again.
            postNotice(app, kFrameMemoryNotice);
        }
    } else
        markIdle(app.status, monotonicSeconds());
    expireNotice(app.status, monotonicSeconds());
    app.status.activity = backgroundActivity(app, monotonicSeconds());
    drawNameStrip(app, drawnModel(settings));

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
