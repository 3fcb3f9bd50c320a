/*
 * Gives rasterizer tests a frame and a depth buffer held in vectors, with a FrameTarget pointing
 * into both, so a test can draw through the target and then read pixels and depths back.
 */
#pragma once
// A small viewport with its own frame and depth memory for rasterizer tests.
#include <cstdint>
#include <vector>

#include "raster/frame_target.h"

namespace ostrevan::testing {

inline constexpr std::int32_t kIntegerDepthClear = 327680000;
inline constexpr float kFloatDepthClear = 6000.10009765625f;
inline constexpr std::uint32_t kBackground = 0x00123456;

struct TestViewport {
    int width, height;
    std::vector<std::uint32_t> frame;
    std::vector<std::int32_t> depthMemory;
    FrameTarget target;

    explicit TestViewport(bool floatDepth, int w = 64, int h = 48)
        : width(w), height(h), frame(static_cast<size_t>(w) * h, kBackground),
          depthMemory(static_cast<size_t>(w) * h) {
        // Integer and float depths are two views of the same memory, so a viewport holds one kind
        // at a time. The target must be set before clearDepth, which writes float depths through
        // it. A copied viewport's target would still point into the original's vectors.
        target = {frame.data(), depthMemory.data(), reinterpret_cast<float*>(depthMemory.data()), w, h};
        clearDepth(floatDepth);
    }
    void clearDepth(bool floatDepth) {
        for (size_t i = 0; i < depthMemory.size(); ++i) {
            if (floatDepth)
                target.depthFloat[i] = kFloatDepthClear;
            else
                depthMemory[i] = kIntegerDepthClear;
        }
    }
    std::uint32_t& pixel(int x, int y) { return frame[static_cast<size_t>(y) * width + x]; }
    std::int32_t& depth(int x, int y) { return depthMemory[static_cast<size_t>(y) * width + x]; }
    float& depthFloat(int x, int y) { return target.depthFloat[static_cast<size_t>(y) * width + x]; }
    // A pixel painted in exactly kBackground counts as not drawn.
    bool drawn(int x, int y) const { return frame[static_cast<size_t>(y) * width + x] != kBackground; }
};

}  // namespace ostrevan::testing
