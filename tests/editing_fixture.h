#pragma once
// A small mesh with all seven arrays and a 64 x 48 viewport with its frame and pick buffers,
// shared by the editing, subdivision and solid tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "modelling/pick_buffer.h"
#include "mesh_fixture.h"
#include "render/viewport.h"

namespace ostrevan {

struct TestScreen {
    Viewport viewport = *makeViewport(464, 148);  // VW 64, VH 48, centre (32, 24)
    std::vector<std::uint32_t> frame = std::vector<std::uint32_t>(64 * 48, 0);
    std::vector<std::uint8_t> pickBytes = std::vector<std::uint8_t>(64 * 48 * kPickBytesPerPixel, 0);
    PickBuffer pick{pickBytes.data(), 64, 48};
    std::uint32_t pixel(int x, int y) const { return frame[static_cast<std::size_t>(y) * 64 + x]; }
};

}  // namespace ostrevan
