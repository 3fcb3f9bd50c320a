#pragma once
// The view rotation: three integer angles, the zoom and the matrices rebuilt from them each frame.
#include <cstdint>

#include "render/numeric.h"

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
};

}  // namespace ostrevan
