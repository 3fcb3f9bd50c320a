#pragma once
// The view rotation: three integer angles, the zoom and the matrices rebuilt from them each frame.
#include <cstdint>

#include "scene/matrices.h"

namespace ostrevan {

struct RotationState {
    std::uint32_t angleX = 0, angleY = 0, angleZ = 0;  // 0..255 for a full turn
    float zoom = 0;
    Matrix3 rotationMatrix{};
    Matrix3 zoomedMatrix{};  // rotationMatrix times zoom
    // A turn of the whole view applied after the angles' rotation (the middle-button orbit).
    // While `orbited` is false it is the identity and the angles' matrix is used as built.
    bool orbited = false;
    double orbit[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The pan: how far, in whole pixels, the projection centre lies right of and below the
    // viewport's middle.
    std::int32_t panX = 0, panY = 0;
    // The perspective view's camera distance in pixels (render/perspective.h); 0: orthographic.
    float perspective = 0;
};

// The zoom range. At kMinZoom a prepared object (largest half-extent 1) still spans two pixels;
// at kMaxZoom its turned vertices (at most sqrt(3) from the origin, 14190 pixels) plus any
// viewport centre stay inside the 16-bit screen coordinates the rasterizers take.
inline constexpr float kMinZoom = 1.0f;
inline constexpr float kMaxZoom = 8192.0f;

// zoom times factor, rounded to single; zoom unchanged when the product would leave
// kMinZoom..kMaxZoom, so that the view never reaches infinity or 0 and can always zoom back.
inline float steppedZoom(float zoom, float factor) {
    const float next = zoom * factor;
    return next >= kMinZoom && next <= kMaxZoom ? next : zoom;
}

}  // namespace ostrevan
