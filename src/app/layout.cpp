#include "app/layout.h"

#include <algorithm>

#include "app/status.h"
#include "app/window_procedure.h"
#include "platform/pages.h"

namespace ostrevan {

std::optional<Viewport> viewportForClient(int clientWidth, int clientHeight) {
    return makeViewport(clientWidth, clientHeight - kNameStripHeight);
}

bool allocateBuffers(PixelBuffers& b, const Viewport& viewport) {
    const std::size_t pixels = static_cast<std::size_t>(viewport.VW) * viewport.VH;
    PixelBuffers made;
    made.pixelCount = pixels;
    made.frame = static_cast<std::uint32_t*>(allocatePages(pixels * 4));
    made.depth = static_cast<std::int32_t*>(allocatePages(pixels * 4));
    made.pick = static_cast<std::uint8_t*>(allocatePages(pixels * 6));
    made.shadowMask = static_cast<std::uint8_t*>(allocatePages(pixels));
    if (!made.frame || !made.depth || !made.pick || !made.shadowMask) {
        releaseBuffers(made);
        return false;
    }
    // The first frame would otherwise take a page fault for every page it writes.
    touchPages(made.frame, pixels * 4);
    touchPages(made.depth, pixels * 4);
    touchPages(made.pick, pixels * 6);
    touchPages(made.shadowMask, pixels);
    b = made;
    return true;
}

void releaseBuffers(PixelBuffers& b) {
    releasePages(b.frame, b.pixelCount * 4);
    releasePages(b.depth, b.pixelCount * 4);
    releasePages(b.pick, b.pixelCount * 6);
    releasePages(b.shadowMask, b.pixelCount);
    b = PixelBuffers{};
}

void resizeClientArea(App& app, int width, int height) {
    const Viewport old = app.viewport;
    const std::optional<Viewport> laidOut =
        viewportForClient(std::max(width, kMinClientWidth), std::max(height, kMinClientHeight));
    const Viewport viewport = laidOut.value_or(old);  // client sizes come checked, 1..kMaxClientSize
    const bool newBuffers = viewport.VW != old.VW || viewport.VH != old.VH;
    // Both blocks are taken before anything changes, so that a refusal of either frees the other
    // and leaves the last layout whole.
    PixelBuffers buffers;
    if ((newBuffers && !allocateBuffers(buffers, viewport)) || !app.window->resizeClient(width, height)) {
        releaseBuffers(buffers);
        postNotice(app, "not enough memory for a " + std::to_string(width) + " x " + std::to_string(height) +
                            " window");
        return;
    }
    if (newBuffers) {
        releaseBuffers(app.buffers);
        app.buffers = buffers;
        app.viewport = viewport;
        app.pick = PickBuffer{app.buffers.pick, viewport.VW, viewport.VH};
        app.rotation.zoom = std::clamp(static_cast<float>(double{app.rotation.zoom} * viewport.VH / old.VH),
                                       kMinZoom, kMaxZoom);
        app.textureArea = refitTextureArea(app.textureArea, old, viewport);
        endEditDrag(app.editDrag);
    }
    if (app.input.nameStripBlack) paintNameStripBlack(app);
    copyControlPanel(app);
}

}  // namespace ostrevan
