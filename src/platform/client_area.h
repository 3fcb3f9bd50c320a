#pragma once
// The client area composed in memory, shared by both window backends.
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/messages.h"

namespace ostrevan {

inline constexpr std::uint32_t kClientBackground = 0x00c8c8c8;

struct ClientArea {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // width x height, top row first
};

// Sizes the area (each side 1..kMaxClientSize, checked by the callers) and fills it with the
// background colour. False, with the area as it was, when the memory for it is refused.
bool initClientArea(ClientArea& area, int width, int height);

// Copies a top-down bitmap (pitch = width) to (x, y), clipped to the area, clearing bits 24..31.
void composeBitmap(ClientArea& area, int x, int y, int width, int height,
                   const std::uint32_t* pixels);

// Draws `length` characters as 8 x 16 PC-font cells, black ink on white, from (x, y), each font
// pixel a `scale` x `scale` square; clipped.
void composeTextLine(ClientArea& area, int x, int y, const char* text, int length, int scale);

// The oldest message of `queue`, removed; `queue` must not be empty.
Message popMessage(std::deque<Message>& queue);

}  // namespace ostrevan
