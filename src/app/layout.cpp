/*
 * Turns a client size into a viewport and gives that viewport its per-pixel memory. On a resize,
 * resizeClientArea lays out the new size at the old scale, obtains new buffers if the viewport's
 * dimensions changed, resizes the window's own area, and only then stores the results in App. View
 * settings measured against the old viewport are converted in the same step.
 */
#include "app/layout.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "app/status.h"
#include "app/window_procedure.h"
#include "platform/pages.h"

namespace ostrevan {

std::optional<Viewport> viewportForClient(int clientWidth, int clientHeight, bool panelsHidden, int scale) {
    // Hiding the panels adds back what the layout takes off for them: at scale 1 an 800 x 630
    // client asks for a 1200 x 700 screen, which leaves an 800 x 600 viewport.
    const int screenHeight = clientHeight - kNameStripHeight * scale;
    if (panelsHidden)
        return makeViewport(clientWidth + kPanelWidth * scale, screenHeight + kBottomStrip * scale, scale);
    return makeViewport(clientWidth, screenHeight, scale);
}

void copyScaledBitmap(Window& window, int x, int y, int width, int height, const std::uint32_t* pixels,
                      int scale) {
    if (scale == 1) {
        window.copyBitmap(x, y, width, height, pixels);
        return;
    }
    const int scaledWidth = width * scale;
    std::vector<std::uint32_t> scaled(static_cast<std::size_t>(scaledWidth) * height * scale);
    for (int row = 0; row < height * scale; ++row) {
        // The division repeats each source row: at scale 2, target rows 0 and 1 read row 0, and 2
        // and 3 read row 1.
        const std::uint32_t* source = pixels + static_cast<std::size_t>(row / scale) * width;
        std::uint32_t* target = scaled.data() + static_cast<std::size_t>(row) * scaledWidth;
        for (int column = 0; column < scaledWidth; ++column) target[column] = source[column / scale];
    }
    window.copyBitmap(x, y, scaledWidth, height * scale, scaled.data());
}

bool allocateBuffers(PixelBuffers& b, const Viewport& viewport) {
    const std::size_t pixels = static_cast<std::size_t>(viewport.VW) * viewport.VH;
    // Filled apart from b, so a refusal leaves the caller's present buffers in place.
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
    // A copy, because app.viewport is overwritten below while the ratios still need the old
    // height.
    const Viewport old = app.viewport;
    const std::optional<Viewport> laidOut =
        viewportForClient(std::max(width, kMinClientWidth), std::max(height, kMinClientHeight), app.panelsHidden,
                          old.scale);
    const Viewport viewport = laidOut.value_or(old);  // client sizes come checked, 1..kMaxClientSize
    // Sizes are rounded down to even, so widening the client from 800 to 801 keeps the same
    // buffers.
    const bool newBuffers = viewport.VW != old.VW || viewport.VH != old.VH;
    // Both blocks are taken before anything changes, so that a refusal of either frees the other
    // (the buffers' owner releases them) and leaves the last layout whole.
    PixelBuffers buffers;
    if ((newBuffers && !allocateBuffers(buffers, viewport)) || !app.window->resizeClient(width, height)) {
        postNotice(app, "not enough memory for a " + std::to_string(width) + " x " + std::to_string(height) +
                            " window");
        return;
    }
    if (newBuffers) {
        app.buffers = std::move(buffers);
        app.viewport = viewport;
        // Rebuilt after the move, since it must refer to the new pick array and its dimensions.
        app.pick = PickBuffer{app.buffers.pick, viewport.VW, viewport.VH};
        // Going from a height of 400 to 600 turns a zoom of 1 into 1.5, unless the limits cut it.
        app.rotation.zoom = std::clamp(static_cast<float>(double{app.rotation.zoom} * viewport.VH / old.VH),
                                       kMinZoom, kMaxZoom);
        // Both pans use the height ratio, as the zoom does, so the object's offset grows with its
        // size: 10 becomes 15 in the same case.
        const auto scaledPan = [&](std::int32_t pan) {
            return static_cast<std::int32_t>(std::lround(static_cast<double>(pan) * viewport.VH / old.VH));
        };
        app.rotation.panX = scaledPan(app.rotation.panX);
        app.rotation.panY = scaledPan(app.rotation.panY);
        app.textureArea = refitTextureArea(app.textureArea, old, viewport);
        endEditDrag(app.editDrag);
    }
    // The composition starts anew even when the buffers stay, so the strip and the panels are put
    // back in either case.
    if (app.input.nameStripBlack) paintNameStripBlack(app);
    copyControlPanel(app);
}

}  // namespace ostrevan
