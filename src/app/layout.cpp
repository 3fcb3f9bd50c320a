#include "app/layout.h"

#include <algorithm>
#include <utility>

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
    made.frame = PageArray<std::uint32_t>(pixels * 4);
    made.depth = PageArray<std::int32_t>(pixels * 4);
    made.pick = PageArray<std::uint8_t>(pixels * 6);
    made.shadowMask = PageArray<std::uint8_t>(pixels);
    if (!made.frame || !made.depth || !made.pick || !made.shadowMask) return false;
    // The first frame would otherwise take a page fault for every page it writes.
    touchPages(made.frame, pixels * 4);
    touchPages(made.depth, pixels * 4);
    touchPages(made.pick, pixels * 6);
    touchPages(made.shadowMask, pixels);
    b = std::move(made);
    return true;
}

void releaseBuffers(PixelBuffers& b) { b = PixelBuffers{}; }

void resizeClientArea(App& app, int width, int height) {
    app.window->resizeClient(width, height);
    const Viewport old = app.viewport;
    const std::optional<Viewport> laidOut =
        viewportForClient(std::max(width, kMinClientWidth), std::max(height, kMinClientHeight));
    const Viewport viewport = laidOut.value_or(old);  // client sizes come checked, 1..kMaxClientSize
    if (viewport.VW != old.VW || viewport.VH != old.VH) {
        PixelBuffers buffers;
        if (!allocateBuffers(buffers, viewport)) {
            postNotice(app, "not enough memory for a " + std::to_string(width) + " x " +
                                std::to_string(height) + " window");
        } else {
            app.buffers = std::move(buffers);
            app.viewport = viewport;
            app.pick = PickBuffer{app.buffers.pick, viewport.VW, viewport.VH};
            app.rotation.zoom = std::clamp(static_cast<float>(double{app.rotation.zoom} * viewport.VH / old.VH),
                                           kMinZoom, kMaxZoom);
            app.textureArea = refitTextureArea(app.textureArea, old, viewport);
            endEditDrag(app.editDrag);
        }
    }
    if (app.input.nameStripBlack) paintNameStripBlack(app);
    copyControlPanel(app);
}

}  // namespace ostrevan
