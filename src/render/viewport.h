#pragma once
// The screen and the viewport, fixed at start-up.
#include <cstdint>
#include <optional>

#include "platform/window.h"

namespace ostrevan {

inline constexpr int kPanelWidth = 400;     // the column on the right
inline constexpr int kBottomStrip = 100;    // the strip below the viewport
inline constexpr int kNameStripHeight = 30; // the model-name line above the viewport
inline constexpr int kMinViewport = 8;      // the smallest viewport width and height
// The largest screen, 32767 by 32737: the client area (the screen and the name strip above it)
// stays within the windows' limit.
inline constexpr int kMaxScreenWidth = kMaxClientSize;
inline constexpr int kMaxScreenHeight = kMaxClientSize - kNameStripHeight;

struct Viewport {
    std::uint16_t SW, SH;  // screen size, even
    std::uint16_t VW, VH;  // viewport size: SW - 400 x scale, SH - 100 x scale
    std::int32_t centre[4];  // the projection centre: VW / 2, VH / 2 plus the pan; 0, 0
    int scale = 1;           // 1..kMaxScale: the panels and the name strip are drawn this many times as large
};

// The viewport for a measured screen: both sizes rounded down to even, the panel column and the
// bottom strip `scale` times as wide. Empty when less than an 8 x 8 viewport would remain, or
// when the screen is wider than kMaxScreenWidth or higher than the windows' limit less the
// name strip.
std::optional<Viewport> makeViewport(int screenWidth, int screenHeight, int scale = 1);

// The height of the name strip above the viewport, 30 x scale: the viewport's first client row.
inline int nameStripHeight(const Viewport& viewport) { return kNameStripHeight * viewport.scale; }

}  // namespace ostrevan
