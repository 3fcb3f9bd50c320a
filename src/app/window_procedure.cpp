#include "app/window_procedure.h"

#include <bit>

#include "app/application.h"
#include "app/file_commands.h"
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

constexpr std::uint32_t kZoomIn = 0x3f99999au;   // 1.20000005f
constexpr std::uint32_t kZoomOut = 0x3f4ccccdu;  // 0.800000012f

bool inControlPanel(const Viewport& v, int x, int y) {
    return x >= panelLeft(v) && y <= kControlPanelHeight;
}

// Client x 1 .. VW and y 30 .. VH + 29 stand for the viewport pixel (x - 1, y - 30).
bool inViewport(const Viewport& v, int x, int y) {
    return x >= 1 && x <= v.VW && y >= kNameStripHeight && y <= v.VH + kNameStripHeight - 1;
}

SweptObject currentSweptObject(const App& app) {
    return sweptObjectOf(buttonState(app.panel, ButtonId::CurrentObject));
}

void rebuildSwept(App& app) {
    rebuildSweptObject(currentSweptObject(app), app.profile, app.profilePanel, app.sweep, app.mesh,
                       textureMapping(app));
}

void keyDown(App& app, std::uint16_t key) {
    if (keyToButton(app.panel, app.drawTarget, key)) copyControlPanel(app);
    if (key == 'X') loadRawTexture(app);
    if (key == vk::Escape) app.window->postMessage({MessageKind::Quit});
}

void leftButtonDown(App& app, int x, int y) {
    if (buttonState(app.panel, ButtonId::Rotary) == 3) {
        app.input.rotationAnchorX = static_cast<std::int16_t>(x);
        app.input.rotationAnchorY = static_cast<std::int16_t>(y);
    }
    if (inViewport(app.viewport, x, y)) {
        const int px = x - 1, py = y - kNameStripHeight;
        if (buttonState(app.panel, ButtonId::SetTextureArea) == 0)
            if (const int corner = cornerDragAt(app.pick, px, py)) app.input.textureAreaDrag = corner;
        pickElement(app.editDrag, app.pick, buttonState(app.panel, ButtonId::EditMesh), px, py, app.mesh);
    }
    if (inControlPanel(app.viewport, x, y) &&
        pressPanelButton(app.panel, app.drawTarget, static_cast<std::int16_t>(x - panelLeft(app.viewport)),
                         static_cast<std::int16_t>(y)))
        copyControlPanel(app);
    if (currentSweptObject(app) != SweptObject::none)
        pressProfilePanel(app.profile, app.profilePanel, x - panelLeft(app.viewport), y - profileTop(app.viewport));
}

void mouseMove(App& app, int x, int y) {
    InputState& in = app.input;
    if (buttonState(app.panel, ButtonId::Rotary) == 3 && in.rotationAnchorX != 0) {
        in.customRotation[0] = static_cast<std::uint16_t>(static_cast<std::uint16_t>(x - in.rotationAnchorX) >> 2);
        in.customRotation[1] = static_cast<std::uint16_t>(static_cast<std::uint16_t>(y - in.rotationAnchorY) >> 2);
    }
    // The viewport tools take the pointer as a viewport pixel, as the press does.
    const int px = x - 1, py = y - kNameStripHeight;
    if (in.textureAreaDrag != 0) moveAreaCorner(app.textureArea, in.textureAreaDrag, app.viewport, px, py);
    if (in.rightDrag) {
        scrollTexture(app.shading.textureMap, static_cast<std::int16_t>(in.rightLastX - x),
                      static_cast<std::int16_t>(in.rightLastY - y));
        in.rightLastX = static_cast<std::int16_t>(x);
        in.rightLastY = static_cast<std::int16_t>(y);
    }
    moveEditDrag(app.editDrag, app.viewport, px, py);
    if (currentSweptObject(app) != SweptObject::none) {
        if (dragSegmentAngle(app.profile, x, y)) rebuildSwept(app);
        const int left = panelLeft(app.viewport), top = profileTop(app.viewport);
        if (x >= left && y >= top && dragProfilePoint(app.profile, x - left, y - top)) rebuildSwept(app);
    }
}

void leftButtonUp(App& app, int x, int y) {
    app.input.rotationAnchorX = 0;
    app.input.textureAreaDrag = 0;
    if (editDragActive(app.editDrag)) {
        dropElement(app.editDrag, app.pick, buttonState(app.panel, ButtonId::EditMesh), x - 1,
                    y - kNameStripHeight, app.mesh, app.rotation, app.viewport);
        endEditDrag(app.editDrag);
    }
    releaseProfileDrags(app.profile);
    if (inControlPanel(app.viewport, x, y))
        releasePanelButton(app.panel, static_cast<std::int16_t>(x - panelLeft(app.viewport)),
                           static_cast<std::int16_t>(y));
    drawControlPanel(app.panel, app.drawTarget);
    copyControlPanel(app);
}

void paintNameStripBlack(App& app) {
    const std::vector<std::uint32_t> black(static_cast<std::size_t>(app.viewport.VW) * kNameStripHeight, 0);
    app.window->copyBitmap(0, 0, app.viewport.VW, kNameStripHeight, black.data());
}

void runBezier(App& app) {
    static const char* const names[] = {"teapot", "teacup", "teaspoon"};
    const int state = buttonState(app.panel, ButtonId::BezierSurface);
    switch (runBezierCommand(state, buttonState(app.panel, ButtonId::ApproximationTolerance),
                             textureMapping(app), app.mesh, app.patches)) {
        case BezierOutcome::RebuildCurrentObject: buildCurrentObject(app); break;
        case BezierOutcome::PatchModelBuilt: app.status.objectName = names[state - kBezierPot]; break;
        case BezierOutcome::AllocationRefused: break;
    }
}

void multiplyZoom(App& app, std::uint32_t factorBits) {
    app.rotation.zoom = steppedZoom(app.rotation.zoom, std::bit_cast<float>(factorBits));
}

}  // namespace

void rebuildBumpMap(App& app) {
    buildBumpMap(static_cast<BumpSource>(buttonState(app.panel, ButtonId::Bumps)), app.shading.textureMap,
                 app.random, app.shading.bumpMap);
}

void copyControlPanel(App& app) {
    app.window->copyBitmap(panelLeft(app.viewport), 0, kControlPanelWidth, kControlPanelHeight,
                           app.panel.bitmap);
}

void runCommand(App& app) {
    const auto id = static_cast<ButtonId>(app.panel.pendingCommand);
    app.panel.pendingCommand = 0;
    ShadingResources& shading = app.shading;
    switch (id) {
        case ButtonId::ZoomIn: multiplyZoom(app, kZoomIn); break;
        case ButtonId::ZoomOut: multiplyZoom(app, kZoomOut); break;
        case ButtonId::TextureMapping:
            computeTextureCoords(app.mesh, textureMapping(app));
            break;
        case ButtonId::RandomLight:
            randomizeLights(shading.lights, app.random, timeStampLow16());
            normalizeLights(shading.lights);
            buildShadeMap(shading.lights, shading.shadeMap);
            buildEnvironmentMap(shading.lights, shading.environmentMap);
            break;
        case ButtonId::DrawModel: paintNameStripBlack(app); break;
        case ButtonId::Bumps:
            rebuildBumpMap(app);
            break;
        case ButtonId::Texture:
            switch (buttonState(app.panel, ButtonId::Texture)) {
                case 0: fillStripeTexture(shading.textureMap); break;
                case 1: fillXorTexture(shading.textureMap); break;
                default: fillWhiteTexture(shading.textureMap); break;
            }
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
            refreshCurrentObject(app);
            break;
        case ButtonId::DoTriangulation:
            switch (subdivideMesh(app.mesh, app.textureArea, app.rotation.rotationMatrix,
                                  buttonState(app.panel, ButtonId::DisplacementScope) == kScopeFacing)) {
                case SubdivisionResult::Subdivided: refreshCurrentObject(app); break;
                case SubdivisionResult::OverLimit: postNotice(app, "subdivision limit reached"); break;
                case SubdivisionResult::Refused: postNotice(app, "subdivision: not enough memory"); break;
            }
            break;
        case ButtonId::RandomShadow:
            randomizeShadow(app.shadow, app.random, timeStampLow16());
            normalizeShadowPlane(app.shadow.shadowPlane);
            break;
        case ButtonId::SetTextureColour:
            app.input.skipColour = skipColourFor(buttonState(app.panel, ButtonId::SetTextureColour));
            break;
        case ButtonId::DisplacementFactor:
            app.input.displacementDivisor = displacementDivisorFor(buttonState(app.panel, ButtonId::DisplacementFactor));
            break;
        default: break;
    }
}

void windowProcedure(App& app, const Message& message) {
    switch (message.kind) {
        case MessageKind::KeyDown: keyDown(app, message.key); break;
        case MessageKind::LeftButtonDown: leftButtonDown(app, message.x, message.y); break;
        case MessageKind::MouseMove: mouseMove(app, message.x, message.y); break;
        case MessageKind::LeftButtonUp: leftButtonUp(app, message.x, message.y); break;
        case MessageKind::RightButtonDown:
            app.input.rightDrag = true;
            app.input.rightLastX = static_cast<std::int16_t>(message.x);
            app.input.rightLastY = static_cast<std::int16_t>(message.y);
            break;
        case MessageKind::RightButtonUp: app.input.rightDrag = false; break;
        case MessageKind::Destroy: app.window->postMessage({MessageKind::Quit}); break;
        case MessageKind::Quit: break;
    }
    runCommand(app);
}

}  // namespace ostrevan
