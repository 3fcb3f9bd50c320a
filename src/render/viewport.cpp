#include "render/viewport.h"

namespace ostrevan {

std::optional<Viewport> makeViewport(int screenWidth, int screenHeight, int scale) {
    const int sw = screenWidth & ~1, sh = screenHeight & ~1;
    // The viewport must be at least 8 x 8: both bands and all four quadrants hold pixels, and
    // the overlays that keep 3 pixels from the edge still have room.
    if (scale < 1 || scale > kMaxScale || sw < kPanelWidth * scale + kMinViewport ||
        sh < kBottomStrip * scale + kMinViewport || sw > kMaxScreenWidth ||
        sh > kMaxClientSize - kNameStripHeight * scale)
        return std::nullopt;
    Viewport v{};
    v.SW = static_cast<std::uint16_t>(sw);
    v.SH = static_cast<std::uint16_t>(sh);
    v.VW = static_cast<std::uint16_t>(sw - kPanelWidth * scale);
    v.VH = static_cast<std::uint16_t>(sh - kBottomStrip * scale);
    v.scale = scale;
    v.centre[0] = v.VW / 2;
    v.centre[1] = v.VH / 2;
    return v;
}

}  // namespace ostrevan
