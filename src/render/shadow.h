#pragma once
// The floor and shadow pass of "Shadow + spot light" (model 0): a textured floor over the whole
// viewport, darkened once per pixel under the shadow that every triangle casts along the direction
// from the spot light, on the plane shadowPlane. Runs on the worker pool after the transform,
// while screenVertices hold rotated and zoomed positions without the viewport centre.
#include <cstdint>
#include <vector>

#include "platform/threads.h"
#include "platform/unset_vector.h"
#include "raster/frame_target.h"
#include "raster/raster_inputs.h"
#include "raster/textured.h"
#include "render/viewport.h"
#include "scene/matrices.h"
#include "scene/mesh.h"
#include "shading/maps.h"
#include "shading/random.h"

namespace ostrevan {

// The plane the shadows fall on, a * x + b * y + c * z + d, normalised as a four-vector.
struct ShadowPlane {
    float a, b, c, d;
};

// What shapes the effect; the App owns one and only "rand. shd." changes it. The spot light's
// fourth component is always 0, so it is not stored. The shadow pass reads the light position in
// the centred frame; the model-0 vertex lighting uses the same numbers in viewport pixels.
struct ShadowState {
    Vec3 spotLightPosition{-500.0f, -500.0f, -900.0f};
    ShadowPlane shadowPlane{0.5f, 0.5f, 1.0f, 0.0f};  // normalizeShadowPlane runs at start-up
};

inline constexpr std::int16_t kFloorDepth16 = 5500;
inline constexpr std::uint32_t kShadowColour = 0xffafafafu;

// The two floor triangles of a width x height viewport, at depth16 5500. Together they cover
// every pixel with 1 <= x <= width - 1 and 1 <= y <= height - 1 once; the texture shows
// transposed (its row follows the screen x).
void floorTriangles(int width, int height, TexturedVertex first[3], TexturedVertex second[3]);

// Draws both floor triangles with the textured rasterizer over the whole viewport into the frame
// and the integer depth buffer, then fills row 0 and column 0, which the triangles leave out, with
// copies of row 1 and column 1: the floor covers every pixel.
void drawFloor(const TextureMap& map, FrameTarget& target);

// Scales all four components of the plane by the reciprocal-square-root estimate of their squared
// length.
void normalizeShadowPlane(ShadowPlane& plane);

// The matrix that moves a point s to dot * s + (a x + b y + c z + d) * V, with dot the plane's
// four-component product with (V, 1); rows 0-3, each product rounded before dot is added.
Matrix4 projectShadowMatrix(const ShadowPlane& plane, Vec3 direction);

// The viewport point of the shadow of s (rotated and zoomed, not centred): the direction from the
// light to s normalised with the estimate, projected by projectShadowMatrix, rounded to nearest
// even, the centre added, each coordinate saturated to -32768..32767 (NaN gives -32768).
ScreenPoint shadowPoint(Vec3 s, const ShadowState& shadow, const Viewport& viewport);

// Darkens row y between xa and xb (either order, right end excluded), clipped to the viewport:
// each pixel whose mask byte is 0 loses the colour byte by byte (saturating at 0) and gets mask 1.
// Rows y < 0 and y >= height are never touched. mask has width bytes per row.
void shadowSpan(int y, int xa, int xb, std::uint32_t colour, FrameTarget& target, std::uint8_t* mask);

// Walks the triangle (points in any order) in 16.16 like the triangle skeleton, rows y0 .. y2 - 1,
// calling shadowSpan for those of its rows that lie in top .. bottom - 1; nothing when all three
// x or all three y are negative. Each row's span is the same whatever the range.
void fillShadowTriangle(const ScreenPoint points[3], std::uint32_t colour, int top, int bottom,
                        FrameTarget& target, std::uint8_t* mask);

// What the shadow pass keeps from frame to frame, so that its frames allocate nothing once the
// mesh has settled: each vertex's shadow point, the band of each row, and for each piece of
// triangles and each band the triangles that may darken its rows (piece * bands + band).
struct ShadowWork {
    UnsetVector<ScreenPoint> points;  // written whole before it is read in every frame
    std::vector<std::uint16_t> rowBand;
    std::vector<std::vector<std::uint32_t>> bins;
};

// The whole pass: drawFloor, the width x height mask cleared, then one shadow triangle in
// kShadowColour per mesh triangle. No depth is read or written after the floor. Every
// participant of pool takes part: the shadow points are found once per vertex, each triangle is
// binned to the bands of rows it may darken, and each band is floored, cleared and shadowed by
// one participant. Since a pixel is darkened once whichever triangles cover it, the frame is the
// same for any participant count. False when memory for work's records is refused, on any
// participant: nothing is drawn and work is emptied (its memory freed).
bool drawShadowPass(const Mesh& mesh, const ShadowState& shadow, const TextureMap& floorTexture,
                    const Viewport& viewport, FrameTarget& target, std::uint8_t* shadowMask, WorkerPool& pool,
                    ShadowWork& work);

// "rand. shd.": seeds the generator, then draws the light's x and y (-1000..999) and the plane's
// a and b (0..254/255), in that order. z, c and d keep their values; the caller normalises the
// plane afterwards.
void randomizeShadow(ShadowState& shadow, RandomGenerator& random, std::uint16_t seed);

}  // namespace ostrevan
