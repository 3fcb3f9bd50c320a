#pragma once
// The up axis of an object file: which of its six axis directions is turned to point up the
// screen when the object is opened. The viewport's y grows downwards and its depth away from the
// viewer, so "up" is model -y; each turn is a proper rotation (no mirroring) that also brings
// the file's conventional front towards the viewer.
#include <optional>
#include <string>

#include "scene/vec3.h"

namespace ostrevan {

// The six up axes, in the order key Y steps through them.
inline constexpr int kUpPlusX = 0;
inline constexpr int kUpMinusX = 1;
inline constexpr int kUpPlusY = 2;
inline constexpr int kUpMinusY = 3;  // no turn: the projection .3ds and .asc files open with
inline constexpr int kUpPlusZ = 4;
inline constexpr int kUpMinusZ = 5;
inline constexpr int kUpAxisCount = 6;

// The up axis of the files the importer reads unless the file names its own: the library hands
// scenes over Y-up.
inline constexpr int kImportedUp = kUpPlusY;
// The up axis of .3ds and .asc files, as they open and as S writes them.
inline constexpr int k3dsUp = kUpMinusY;

// "+X", "-X", "+Y", "-Y", "+Z", "-Z".
const char* upAxisName(int up);

// The up axis a name (as upAxisName gives it, the letter in either case) stands for; nullopt for
// any other text.
std::optional<int> parseUpAxis(const std::string& name);

// The axis after `up` in key Y's order, the last followed by the first.
int nextUpAxis(int up);

// The up axis of a file's "up axis" index (0 x, 1 y, 2 z) and sign (+1 or -1); nullopt when
// either is out of range.
std::optional<int> upAxisOf(int axisIndex, int sign);

// A file position turned so that the file's `up` points up the screen (model -y).
Vec3 turnUp(const Vec3& file, int up);

// The inverse of turnUp: a turned position back in the file's axes.
Vec3 unturnUp(const Vec3& model, int up);

}  // namespace ostrevan
