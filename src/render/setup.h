#pragma once
// Per-triangle setup: converts the projected mesh to rasterizer inputs for the current shading
// model and calls one rasterizer per triangle.
#include <cstdint>

#include "raster/draw_target.h"
#include "raster/frame_target.h"
#include "raster/raster_inputs.h"
#include "scene/mesh.h"
#include "scene/mesh_look.h"
#include "shading/resources.h"

namespace ostrevan {

inline constexpr int kShadingModelCount = 16;
// The shading models, the "dr. model" states.
inline constexpr int kSpotLight = 0, kFlat = 1, kGouraud = 2, kEnvironmentMapping = 3, kBump = 4,
                     kTextureMapping = 5, kGouraudTextured = 6, kDoubleTextured = 7, kBumpTextured = 8,
                     kGouraudLine = 9, kFlatFloatDepth = 10, kEnvironmentLine = 11, kTexturedLine = 12,
                     kPlainLine = 13, kNodes = 14, kPhong = 15;

inline constexpr int kShadingModelNameLength = 36;
// What drawTriangles draws for the file's own look (raster/look.h), beside the models 0..15.
inline constexpr int kFileLook = 16;

// What drawTriangles reads; nothing in it changes during a frame.
struct TriangleSource {
    const Mesh* mesh;
    const ShadingResources* shading;
    Vec3 spotLightPosition;  // viewport pixels
    int shadingModel;        // 0..15, or kFileLook
    const MeshLook* look = nullptr;  // kFileLook: the look of the mesh (nullptr: plain white)
};

// The name shown above the viewport: exactly 36 characters, space-padded, NUL-terminated.
// nullptr for a model outside 0..15 other than kFileLook.
const char* shadingModelName(int model);

// True for the models whose rasterizer is built (kFileLook too); drawTriangles draws nothing for
// the others.
bool shadingModelDrawn(int model);

// The rectangle drawTriangles(model, bandIndex) may draw in a viewport of even size
// width x height: halves of the rows for models 0-8 (index 0, 1), quadrants for model 15
// (0..3), the whole viewport for 9-14. An index outside those ranges gives an empty band.
Band shadingBand(int model, int bandIndex, int width, int height);

// A viewport coordinate rounded to the nearest integer (ties to even); -32768 when the rounded
// value lies outside -32768..32767 or the input is not finite. Also gives depth16.
std::int16_t screenCoordinate(float v);

// Map coordinates (u column, v row) of a rotated normal: 255 * n + 255 rounded to nearest even,
// computed in double and kept as 16-bit values; 0..510 for a unit normal.
TexCoord sphereCoord(double nx, double ny);
inline TexCoord sphereCoord(Vec3 n) { return sphereCoord(n.x, n.y); }

// Where the ShadeMap texel at (u, v) lies; the index wraps modulo the map size, so any coordinate
// is safe.
inline const std::uint32_t* shadeMapTexelAt(const ShadeMap& map, TexCoord uv) {
    return map.texels + ((static_cast<std::uint32_t>(uv.v) * kMapSize + static_cast<std::uint32_t>(uv.u)) &
                         (kMapTexels - 1));
}

// The ShadeMap texel at (u, v).
inline std::uint32_t shadeMapTexel(const ShadeMap& map, TexCoord uv) { return *shadeMapTexelAt(map, uv); }

// The one colour of a flat triangle: the ShadeMap texel at the sphereCoord of the mean of the
// three rotated normals, with bits 24-31 set to 0xFF.
std::uint32_t flatColour(const ShadeMap& map, Vec3 n0, Vec3 n1, Vec3 n2);

// The colour the first light gives a vertex at screen position s with rotated normal n under the
// spot light at lightPosition (viewport pixels); depth16 is the rounded s.z.
ShadeVertex spotLightColour(const Light& light, Vec3 lightPosition, Vec3 s, Vec3 n);

// Draws every triangle of the mesh into the band `band` of the target (0..1 for models 0-8,
// 0..3 for model 15, ignored for 9-14). Writes only pixels inside the band. Model 13 draws
// through drawTarget, which must be used by one thread only. The target's depth buffer must hold
// the format of the model (float for 10 and 15, 24.8 integers otherwise).
void drawTriangles(const TriangleSource& source, int band, FrameTarget& target,
                   DrawTarget& drawTarget);

}  // namespace ostrevan
