/*
 * Turns positions between a file's axes and the model's by table lookup: the up axis, a row index
 * 0 to 5 that the turns and the name lookup use unchecked, picks a source axis and sign per
 * component.
 */
#include "scene/up_axis.h"

#include <cctype>

namespace ostrevan {

namespace {

// Turned axis i takes file axis kSource[up][i] times kSign[up][i]. Every row is a rotation:
// a permutation with signs whose determinant is +1.
constexpr int kSource[kUpAxisCount][3] = {{1, 0, 2}, {1, 0, 2}, {0, 1, 2}, {0, 1, 2}, {0, 2, 1}, {0, 2, 1}};
constexpr float kSign[kUpAxisCount][3] = {{1, -1, 1}, {-1, 1, 1}, {1, -1, -1},
                                          {1, 1, 1},  {1, -1, 1}, {1, 1, -1}};
constexpr const char* kNames[kUpAxisCount] = {"+X", "-X", "+Y", "-Y", "+Z", "-Z"};

float component(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

float& component(Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

}  // namespace

const char* upAxisName(int up) { return kNames[up]; }

// The length is tested first, so both characters exist when read; the cast keeps negative chars
// out of toupper, where they are undefined.
std::optional<int> parseUpAxis(const std::string& name) {
    for (int up = 0; up < kUpAxisCount; ++up)
        if (name.size() == 2 && name[0] == kNames[up][0] &&
            std::toupper(static_cast<unsigned char>(name[1])) == kNames[up][1])
            return up;
    return std::nullopt;
}

int nextUpAxis(int up) { return (up + 1) % kUpAxisCount; }

std::optional<int> upAxisOf(int axisIndex, int sign) {
    if (axisIndex < 0 || axisIndex > 2 || (sign != 1 && sign != -1)) return std::nullopt;
    // Relies on the tables' order, plus before minus for each axis: index 2 with sign -1 gives 5,
    // "-Z".
    return 2 * axisIndex + (sign < 0 ? 1 : 0);
}

Vec3 turnUp(const Vec3& file, int up) {
    Vec3 model;
    // For "+Z", (1, 2, 3) becomes (1, -3, 2).
    for (int i = 0; i < 3; ++i) component(model, i) = kSign[up][i] * component(file, kSource[up][i]);
    return model;
}

Vec3 unturnUp(const Vec3& model, int up) {
    Vec3 file;
    // Each row of kSource names every axis once, so all of file is written; a sign of 1 or -1 is
    // its own reciprocal.
    for (int i = 0; i < 3; ++i) component(file, kSource[up][i]) = kSign[up][i] * component(model, i);
    return file;
}

}  // namespace ostrevan
