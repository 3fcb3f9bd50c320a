/*
 * Turns window messages into changes of the application state. windowProcedure hands a message to
 * its handler and then calls runCommand, which carries out the command that a key or a press on
 * the panel left in app.panel.pendingCommand. A left-button gesture runs from press through moves
 * to release and keeps its state in app.input, app.editDrag and app.profile. Undo rests on
 * snapshots: a press may keep one in app.history.pending until the release, while runCommand takes
 * its own before a command that meshChangeOf names. What is drawn in the panel's bitmap reaches
 * the window through copyControlPanel.
 */
#include "app/window_procedure.h"

#include <bit>
#include <ctime>
#include <filesystem>
#include <optional>

#include "app/application.h"
#include "app/camera.h"
#include "app/file_commands.h"
#include "app/help.h"
#include "app/history.h"
#include "app/layout.h"
#include "app/status.h"
#include "modelling/subdivision.h"
#include "modelling/sweep_commands.h"
#include "platform/clock.h"
#include "scene/preparation.h"
#include "shading/bump_map.h"
#include "shading/light_maps.h"
#include "shading/lights.h"
#include "shading/textures.h"

namespace ostrevan {

namespace {

// Kept as float bit patterns, so that the buttons and the wheel use exactly the same factors. The
// two multiply to about 0.96, not 1: they are not each other's inverse.
constexpr std::uint32_t kZoomIn = 0x3f99999au;   // 1.20000005f
constexpr std::uint32_t kZoomOut = 0x3f4ccccdu;  // 0.800000012f

// Only the left and bottom edges are tested, so a y above the client area still counts as inside;
// panelCoordinate can turn such a point into a negative coordinate.
bool inControlPanel(const Viewport& v, int x, int y) {
    return x >= panelLeft(v) && y <= kControlPanelHeight * v.scale;
}

// A client coordinate inside the control panel or the profile panel, from the panel's left or
// top edge, in the panel's own unscaled pixels.
std::int16_t panelCoordinate(const Viewport& v, int client, int edge) {
    // Rounds down on both sides of the edge. At scale 2 an offset of 3 gives 1 and an offset of -1
    // gives (-1 - 2 + 1) / 2 = -1; plain division would give 0 and take that point for the panel's
    // first pixel.
    const int offset = client - edge;
    return static_cast<std::int16_t>(offset >= 0 ? offset / v.scale : (offset - v.scale + 1) / v.scale);
}

// Client x 1 .. VW and y 30 .. VH + 29 (30 x scale for the strip) stand for the viewport pixel
// (x - 1, y - 30).
bool inViewport(const Viewport& v, int x, int y) {
    const int top = nameStripHeight(v);
    return x >= 1 && x <= v.VW && y >= top && y <= v.VH + top - 1;
}

// Read from the button at each call, so it follows the button at once, even before runCommand has
// built the new object.
SweptObject currentSweptObject(const App& app) {
    return sweptObjectOf(buttonState(app.panel, ButtonId::CurrentObject));
}

void rebuildSwept(App& app) {
    rebuildSweptObject(currentSweptObject(app), app.profile, app.profilePanel, app.sweep, app.mesh,
                       textureMapping(app));
}

// Opens (building the box for the present viewport) or closes the key overlay.
void showHelp(App& app, bool shown) {
    // Closing leaves the old pixels alone, since opening draws them anew. Calling this again with
    // true is therefore how a change of the viewport refits an open overlay.
    app.help.shown = shown;
    if (shown) drawHelp(app.viewport, app.viewport.scale, app.help.pixels, app.help.width, app.help.height);
}

// P: the client area as shown, to ostrevan-YYYYMMDD-HHMMSS.png in the current folder; a shot
// within the same second gets -2, -3, ... rather than replacing the earlier one.
void takeScreenshot(App& app) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    // The name takes 24 characters and the NUL, which fits the 32 bytes.
    std::strftime(stamp, sizeof stamp, "ostrevan-%Y%m%d-%H%M%S", &local);
    std::string name = std::string(stamp) + ".png";
    std::error_code error;
    // Each round tests the name made last. The error_code form of exists returns false on failure
    // instead of throwing, which ends the search and leaves it to writePng to report the trouble.
    for (int n = 2; std::filesystem::exists(name, error) && n < 1000; ++n)
        name = std::string(stamp) + "-" + std::to_string(n) + ".png";
    // The full path serves the messages only; the file is written under the relative name.
    const std::string path = std::filesystem::absolute(name, error).string();
    int width = 0, height = 0;
    const std::vector<std::uint32_t> pixels = app.window->clientPixels(width, height);
    std::string reason;
    if (writePng(name, width, height, pixels.data(), &reason))
        postNotice(app, "screenshot " + path);
    else
        reportFailure(app, "could not write the screenshot " + path + ": " + refusedWriteText(name, reason));
}

// R: the angles, the orbit, the pan and the "cust" rotation back to 0, and the whole object in
// view.
void resetView(App& app) {
    fitView(app.rotation, app.mesh, app.viewport, app.pool.get());
    // The "cust" angles live in app.input, apart from the app.rotation that fitView receives, so
    // they need a reset of their own.
    clearCustomRotation(app);
}

// F10: hides or shows the control panel and the profile panel; the viewport is laid out anew
// for the same client area.
void togglePanels(App& app) {
    int width = 0, height = 0;
    app.window->clientSize(width, height);
    // Tries the layout with the flag as it would be after the switch. A refusal returns before
    // anything has changed.
    if (!viewportForClient(width, height, !app.panelsHidden, app.viewport.scale)) {
        postNotice(app, "the window is too large to lay out without the panels");
        return;
    }
    // The flag has to change first: resizeClientArea is given no panel setting and can learn of it
    // only through app.
    app.panelsHidden = !app.panelsHidden;
    resizeClientArea(app, width, height);
    if (app.help.shown) showHelp(app, true);
}

void keyDown(App& app, const Message& message) {
    // The main keyboard's + (=) and - are the keypad's.
    const std::uint16_t key = message.key == vk::Plus    ? vk::Add
                              : message.key == vk::Minus ? vk::Subtract
                                                         : message.key;
    // Ctrl+Z undoes; Ctrl+Y and Ctrl+Shift+Z redo. The return keeps Ctrl+Y from also reaching the
    // plain Y below, which steps the up axis.
    if (message.ctrl && (key == 'Z' || key == 'Y')) {
        if (key == 'Y' || message.shift)
            redoMeshChange(app);
        else
            undoMeshChange(app);
        return;
    }
    // A key that stands for a button leaves its command pending, and windowProcedure runs it after
    // this handler. The tests below are not alternatives to this one, so a key could do both.
    if (keyToButton(app.panel, app.drawTarget, key)) copyControlPanel(app);
    if (key == 'X') askForFile(app, ChooserPurpose::Texture);
    if (key == 'O') askForFile(app, ChooserPurpose::OpenObject);
    if (key == 'S') askForFile(app, ChooserPurpose::SaveObject);
    if (key == 'Y') stepUpAxis(app);
    if (key == 'H') showHelp(app, !app.help.shown);
    if (key == 'M') {
        app.fileLook = !app.fileLook;
        paintNameStripBlack(app);
    }
    if (key == 'R') resetView(app);
    if (key == 'P') takeScreenshot(app);
    if (key == vk::F10) togglePanels(app);
    if (key == vk::Digit5) {
        app.perspectiveShown = !app.perspectiveShown;
        app.status.view = app.perspectiveShown ? "perspective" : "";
    }
    // One press does one thing: it closes the overlay, else cancels background work, and asks to
    // quit only when there was none to cancel.
    if (key == vk::Escape) {
        if (app.help.shown)
            showHelp(app, false);
        else if (!cancelBackgroundWork(app))
            askToQuit(app, ChooserPurpose::QuitByKey);
    }
}

// Each notch steps "zoom in" (away from the user) or "zoom out" as its key would; over the
// viewport the zoom keeps the point under the cursor in its place, elsewhere it is the button's.
void wheel(App& app, const Message& message) {
    const int notches = message.notches;
    // Runs once per notch in either direction: 3 and -3 both give three rounds, and 0 gives none.
    for (int i = 0; i < notches || i < -notches; ++i) {
        if (keyToButton(app.panel, app.drawTarget, notches > 0 ? vk::Add : vk::Subtract)) copyControlPanel(app);
        if (inViewport(app.viewport, message.x, message.y)) {
            // Over the viewport zoomAbout does the zooming. The command that keyToButton left is
            // dropped, or runCommand below would zoom a second time.
            app.panel.pendingCommand = 0;
            zoomAbout(app.rotation, app.viewport, std::bit_cast<float>(notches > 0 ? kZoomIn : kZoomOut),
                      message.x - 1, message.y - nameStripHeight(app.viewport));
        }
        // Run inside the loop because pendingCommand holds a single command: left to
        // windowProcedure, several notches over the panel would zoom only once.
        runCommand(app);
    }
}

void leftButtonDown(App& app, int x, int y) {
    // A press may start a drag that reshapes the object, written when the button is released.
    const int editMode = buttonState(app.panel, ButtonId::EditMesh);
    // Taken before the press can alter anything, so that the whole drag up to the release becomes
    // one undo step.
    if (currentSweptObject(app) != SweptObject::none || editMode != kEditOff)
        app.history.pending = takeSnapshot(app, editMode != kEditOff ? "mesh edit" : "profile change");
    if (inViewport(app.viewport, x, y)) {
        const int px = x - 1, py = y - nameStripHeight(app.viewport);
        // While editing, the PickBuffer holds the edit markers, whose 32-bit records could read
        // as a corner's.
        if (buttonState(app.panel, ButtonId::SetTextureArea) == kOn && editMode == kEditOff)
            if (const int corner = cornerDragAt(app.pick, px, py)) app.input.textureAreaDrag = corner;
        // Comes before the "cust" test below, which asks editDragActive whether this press took
        // hold of a marker.
        pickElement(app.editDrag, app.pick, editMode, px, py, app.mesh);
    }
    // In "cust" a drag turns the object, unless it took hold of an edit marker.
    if (buttonState(app.panel, ButtonId::Rotary) == kRotateCustom && !editDragActive(app.editDrag)) {
        // An anchor x other than 0 is what tells mouseMove that a rotation drag is under way;
        // leftButtonUp sets it back to 0. The base keeps the angles from before the drag.
        app.input.rotationAnchorX = static_cast<std::int16_t>(x);
        app.input.rotationAnchorY = static_cast<std::int16_t>(y);
        app.input.customBase[0] = app.input.customRotation[0];
        app.input.customBase[1] = app.input.customRotation[1];
    }
    const Viewport& v = app.viewport;
    if (inControlPanel(v, x, y) &&
        pressPanelButton(app.panel, app.drawTarget, panelCoordinate(v, x, panelLeft(v)), panelCoordinate(v, y, 0)))
        copyControlPanel(app);
    // The profile panel is offered the press wherever it falls; no bounds are tested here, so the
    // coordinates can lie outside the panel.
    if (currentSweptObject(app) != SweptObject::none)
        pressProfilePanel(app.profile, app.profilePanel, panelCoordinate(v, x, panelLeft(v)),
                          panelCoordinate(v, y, profileTop(v)));
}

void mouseMove(App& app, int x, int y) {
    InputState& in = app.input;
    // A drag goes on from the rotation the last one left: the first drag of a run starts at 0.
    if (buttonState(app.panel, ButtonId::Rotary) == kRotateCustom && in.rotationAnchorX != 0) {
        // Worked out from the base and the whole distance since the press, not added up move by
        // move, so that the division by 4 loses nothing: three moves of 2 pixels to the right give
        // 6 >> 2 = 1, where single steps would give 0 each.
        in.customRotation[0] = static_cast<std::uint16_t>(
            in.customBase[0] + (static_cast<std::uint16_t>(x - in.rotationAnchorX) >> 2));
        in.customRotation[1] = static_cast<std::uint16_t>(
            in.customBase[1] + (static_cast<std::uint16_t>(y - in.rotationAnchorY) >> 2));
    }
    // middlePans was settled by Shift when the button went down, so pressing or releasing Shift
    // during the drag does not switch between panning and orbiting.
    if (in.middleDrag) {
        if (in.middlePans)
            panView(app.rotation, x - in.middleLastX, y - in.middleLastY);
        else
            orbitView(app.rotation, x - in.middleLastX, y - in.middleLastY);
        // The next move must bring only its own distance, because panView and orbitView are given
        // steps, not totals.
        in.middleLastX = x;
        in.middleLastY = y;
    }
    // The viewport tools take the pointer as a viewport pixel, as the press does.
    const int px = x - 1, py = y - nameStripHeight(app.viewport);
    if (in.textureAreaDrag != kNoCornerDrag) moveAreaCorner(app.textureArea, in.textureAreaDrag, app.viewport, px, py);
    if (in.rightDrag) {
        // The differences are old minus new, the opposite of the middle drag: moving from x 100 to
        // 104 scrolls by -4.
        scrollTexture(app.shading.textureMap, static_cast<std::int16_t>(in.rightLastX - x),
                      static_cast<std::int16_t>(in.rightLastY - y));
        in.rightLastX = static_cast<std::int16_t>(x);
        in.rightLastY = static_cast<std::int16_t>(y);
    }
    moveEditDrag(app.editDrag, app.viewport, px, py);
    if (currentSweptObject(app) != SweptObject::none) {
        // The mesh is rebuilt only when a drag call returns true. This one takes client
        // coordinates, while dragProfilePoint takes the profile panel's own.
        if (dragSegmentAngle(app.profile, x, y)) rebuildSwept(app);
        const Viewport& v = app.viewport;
        // Left of or above the profile panel no point is dragged, although the press was passed on
        // without such a test.
        const int left = panelLeft(v), top = profileTop(v);
        if (x >= left && y >= top &&
            dragProfilePoint(app.profile, panelCoordinate(v, x, left), panelCoordinate(v, y, top)))
            rebuildSwept(app);
    }
}

void leftButtonUp(App& app, int x, int y) {
    app.input.rotationAnchorX = 0;
    app.input.textureAreaDrag = kNoCornerDrag;
    if (editDragActive(app.editDrag)) {
        // dropElement still needs the drag's state, so endEditDrag comes after it. Both come
        // before the commit below, which must see the finished mesh.
        dropElement(app.editDrag, app.pick, buttonState(app.panel, ButtonId::EditMesh), x - 1,
                    y - nameStripHeight(app.viewport), app.mesh, app.rotation, app.viewport);
        endEditDrag(app.editDrag);
    }
    releaseProfileDrags(app.profile);
    if (app.history.pending) {
        commitIfChanged(app, std::move(*app.history.pending));
        // Moving the snapshot out leaves the optional engaged. Without the reset,
        // endPressOnChangedObject would still take the button as held.
        app.history.pending.reset();
    }
    if (inControlPanel(app.viewport, x, y))
        releasePanelButton(app.panel, panelCoordinate(app.viewport, x, panelLeft(app.viewport)),
                           panelCoordinate(app.viewport, y, 0));
    // Drawn on any release, even one outside the panel, where releasePanelButton is not called.
    drawControlPanel(app.panel, app.drawTarget);
    copyControlPanel(app);
}

void runBezier(App& app) {
    // Indexed by state - kBezierPot, so the order here must match the button's states from
    // kBezierPot on.
    static const char* const names[] = {"teapot", "teacup", "teaspoon"};
    const int state = buttonState(app.panel, ButtonId::BezierSurface);
    // Only a finished patch model changes the name, placement and look. After a refused allocation
    // those stay as they were and a notice says why.
    switch (runBezierCommand(state, buttonState(app.panel, ButtonId::ApproximationTolerance),
                             textureMapping(app), app.mesh, app.patches)) {
        case BezierOutcome::RebuildCurrentObject: buildCurrentObject(app); break;
        case BezierOutcome::PatchModelBuilt:
            app.status.objectName = names[state - kBezierPot];
            // A default placement replaces the one that belonged to the object shown before.
            app.mesh.placement = MeshPlacement{};
            takeObjectLook(app, false);
            break;
        case BezierOutcome::AllocationRefused: postNotice(app, kMeshMemoryNotice); break;
    }
}

// The undo name of a command that may change the mesh, or nullptr.
const char* meshChangeOf(ButtonId id) {
    // runCommand takes a snapshot only for the commands listed here; one that is left out gets no
    // undo step there.
    switch (id) {
        case ButtonId::DoDisplacement: return "displacement";
        case ButtonId::DoTriangulation: return "subdivision";
        case ButtonId::CurrentObject: return "object change";
        case ButtonId::BezierSurface: return "Bezier model";
        default: return nullptr;
    }
}

void multiplyZoom(App& app, std::uint32_t factorBits) {
    app.rotation.zoom = steppedZoom(app.rotation.zoom, std::bit_cast<float>(factorBits));
}

}  // namespace

void rebuildBumpMap(App& app) {
    // The button's state is cast straight to BumpSource, so the two must number the sources alike.
    // The texture map is an input too, which is why a new texture calls for this again.
    buildBumpMap(static_cast<BumpSource>(buttonState(app.panel, ButtonId::Bumps)), app.shading.textureMap,
                 app.random, app.shading.bumpMap);
}

void paintNameStripBlack(App& app) {
    const int height = nameStripHeight(app.viewport);
    // Covers the full width of the strip, including the margin that drawNameStrip leaves untouched
    // around its text.
    const std::vector<std::uint32_t> black(static_cast<std::size_t>(app.viewport.VW) * height, 0);
    app.window->copyBitmap(0, 0, app.viewport.VW, height, black.data());
    app.input.nameStripBlack = true;
}

void copyControlPanel(App& app) {
    // The bitmap is kept unscaled and enlarged only during this copy, so drawing into it shows
    // nothing until this is called.
    copyScaledBitmap(*app.window, panelLeft(app.viewport), 0, kControlPanelWidth, kControlPanelHeight,
                     app.panel.bitmap, app.viewport.scale);
}

void endPressOnChangedObject(App& app) {
    // Without a pending snapshot there is no press whose drag or undo step could mix up two
    // objects.
    if (!app.history.pending) return;
    endEditDrag(app.editDrag);
    // The object change has had its own undo step. With the old snapshot kept, the release would
    // compare the new object with the one before it and record the change again.
    app.history.pending = takeSnapshot(app, app.history.pending->what);
}

void runCommand(App& app) {
    const auto id = static_cast<ButtonId>(app.panel.pendingCommand);
    // Cleared before the command runs, so that it is carried out once and the next message does
    // not repeat it.
    app.panel.pendingCommand = 0;
    std::optional<MeshSnapshot> before;
    if (const char* change = meshChangeOf(id)) before = takeSnapshot(app, change);
    if (before) {
        // The button has already stepped: the object before the change belongs to its last state.
        const PanelButton& button = panelButton(app.panel, id);
        // One step back around the cycle: of 4 states, 2 gives 1 and 0 gives (0 + 4 - 1) % 4 = 3.
        // Otherwise undo would bring back the old mesh with the new button state.
        const int previous = (button.state + button.stateCount - 1) % button.stateCount;
        if (id == ButtonId::CurrentObject) before->curObject = previous;
        if (id == ButtonId::BezierSurface) before->bezier = previous;
    }
    ShadingResources& shading = app.shading;
    switch (id) {
        case ButtonId::ZoomIn: multiplyZoom(app, kZoomIn); break;
        case ButtonId::ZoomOut: multiplyZoom(app, kZoomOut); break;
        case ButtonId::TextureMapping:
            computeTextureCoords(app.mesh, textureMapping(app));
            break;
        case ButtonId::RandomLight:
            // The order matters: the shade map and the environment map are built from the lights,
            // so these must be drawn and normalized first.
            randomizeLights(shading.lights, app.random, timeStampLow16());
            normalizeLights(shading.lights);
            buildShadeMap(shading.lights, shading.shadeMap);
            buildEnvironmentMap(shading.lights, shading.environmentMap);
            break;
        case ButtonId::DrawModel:
            app.fileLook = false;  // the next shading model shows
            paintNameStripBlack(app);
            break;
        case ButtonId::Bumps:
            rebuildBumpMap(app);
            break;
        case ButtonId::Texture:
            switch (buttonState(app.panel, ButtonId::Texture)) {
                case kTextureStripes: fillStripeTexture(shading.textureMap); break;
                case kTextureXor: fillXorTexture(shading.textureMap); break;
                default: fillWhiteTexture(shading.textureMap); break;
            }
            // The bump map is built from the texture map, so it follows once the new texture is
            // filled in.
            rebuildBumpMap(app);
            break;
        case ButtonId::SaveObject: saveObjectFiles(app); break;
        case ButtonId::CurrentSegment:
            switchCurrentSegment(buttonState(app.panel, ButtonId::CurrentObject), app.profile, app.profilePanel,
                                 app.sweep, app.mesh, textureMapping(app));
            break;
        case ButtonId::CurrentObject: buildCurrentObject(app); break;
        case ButtonId::BezierSurface: runBezier(app); break;
        case ButtonId::DoDisplacement:
            displaceMesh(app.mesh, shading.textureMap, app.input.skipColour, app.input.displacementDivisor,
                         buttonState(app.panel, ButtonId::DisplacementScope) == kScopeFacing);
            // Runs after the mesh has been displaced; the subdivision below does the same only
            // when it succeeded.
            refreshCurrentObject(app);
            break;
        case ButtonId::DoTriangulation:
            switch (subdivideMesh(app.mesh, app.look, app.textureArea, app.rotation.rotationMatrix,
                                  buttonState(app.panel, ButtonId::DisplacementScope) == kScopeFacing,
                                  perspectiveView(app.rotation.perspective, app.viewport))) {
                case SubdivisionResult::Subdivided: refreshCurrentObject(app); break;
                case SubdivisionResult::OverLimit: postNotice(app, "subdivision limit reached"); break;
                case SubdivisionResult::NothingSelected: postNotice(app, "nothing to subdivide in the texture area"); break;
                case SubdivisionResult::Refused: postNotice(app, kMeshMemoryNotice); break;
            }
            break;
        case ButtonId::RandomShadow:
            randomizeShadow(app.shadow, app.random, timeStampLow16());
            normalizeShadowPlane(app.shadow.shadowPlane);
            break;
        case ButtonId::SetTextureColour:
            // This colour and the divisor below are only stored here; displaceMesh receives them
            // at the next displacement, and the mesh stays as it is until then.
            app.input.skipColour = skipColourFor(buttonState(app.panel, ButtonId::SetTextureColour));
            break;
        case ButtonId::DisplacementFactor:
            app.input.displacementDivisor = displacementDivisorFor(buttonState(app.panel, ButtonId::DisplacementFactor));
            break;
        default: break;
    }
    // Follows the switch, so that the snapshot is compared with the result; a refused command
    // leaves nothing to record.
    if (before) commitIfChanged(app, std::move(*before));
    // Another object now: an element grabbed on the last one does not belong to it.
    if (id == ButtonId::CurrentObject || id == ButtonId::BezierSurface) endPressOnChangedObject(app);
}

void windowProcedure(App& app, const Message& message) {
    app.pictureChanging = true;  // any input may change what is shown
    switch (message.kind) {
        case MessageKind::KeyDown: keyDown(app, message); break;
        case MessageKind::LeftButtonDown: leftButtonDown(app, message.x, message.y); break;
        case MessageKind::MouseMove: mouseMove(app, message.x, message.y); break;
        case MessageKind::LeftButtonUp: leftButtonUp(app, message.x, message.y); break;
        case MessageKind::RightButtonDown:
            app.input.rightDrag = true;
            app.input.rightLastX = static_cast<std::int16_t>(message.x);
            app.input.rightLastY = static_cast<std::int16_t>(message.y);
            break;
        case MessageKind::RightButtonUp: app.input.rightDrag = false; break;
        case MessageKind::MiddleButtonDown:
            app.input.middleDrag = true;
            app.input.middlePans = message.shift;
            app.input.middleLastX = message.x;
            app.input.middleLastY = message.y;
            break;
        case MessageKind::MiddleButtonUp: app.input.middleDrag = false; break;
        case MessageKind::Wheel: wheel(app, message); break;
        case MessageKind::Resize:
            // For a resize, message.x and message.y carry the new client width and height, not a
            // pointer position.
            resizeClientArea(app, message.x, message.y);
            if (app.help.shown) showHelp(app, true);
            break;
        case MessageKind::DropFile: dropFile(app, message.path); break;
        case MessageKind::Close: askToQuit(app, ChooserPurpose::QuitByCloseButton); break;
        // Closing goes in stages: Close only asks, Destroy posts Quit, and Quit itself changes
        // nothing here.
        case MessageKind::Destroy: app.window->postMessage({MessageKind::Quit}); break;
        case MessageKind::Quit: break;
    }
    // Reached after every kind of message, so handlers need only leave a command pending. The
    // wheel has already run its own and leaves none.
    runCommand(app);
}

}  // namespace ostrevan
