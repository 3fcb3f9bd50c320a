#pragma once
// The profile editor: two cubic Bezier segments and two axis points shaped in a 400 x 400 panel,
// the samples the swept objects are built from, and the press and drag handlers of the panel.
#include <cstdint>

#include "raster/draw_target.h"
#include "scene/vec3.h"
#include "shading/random.h"

namespace ostrevan {

inline constexpr int kProfilePanelSize = 400;          // width and height in pixels
inline constexpr int kProfilePointCount = 8;           // ids 0..7: segment 0 is 0..3, segment 1 is 4..7
inline constexpr int kSamplesPerSegment = 24;
inline constexpr int kProfileSampleCount = 48;         // both segments
inline constexpr std::uint8_t kFirstAxisPointId = 253;
inline constexpr std::uint8_t kSecondAxisPointId = 254;
inline constexpr std::uint8_t kNoPointMark = 0xff;     // top byte of a panel pixel without a point

// Panel pixel values; the top byte is the mark read back by picking.
inline constexpr std::uint32_t kPanelBackground = 0xff1f1f1f;
inline constexpr std::uint32_t kPanelLine = 0xff00ff00;
inline constexpr std::uint32_t kPanelCurve = 0xffffffff;
inline constexpr std::uint32_t kProfileMarkerColour = 0x00ff0000;
inline constexpr std::uint32_t kAxisMarkerColour = 0x0000ffff;

struct ProfilePoint {
    std::int16_t x, y;  // panel column and row, row 0 at the top
};

struct ProfileCurve {
    ProfilePoint profilePoints[kProfilePointCount]{};
    ProfilePoint axisPoints[2] = {{15, 15}, {30, 30}};  // ids 253 and 254
    // Entries 0..23 sample segment 0, 24..47 segment 1. Entry 48 stays (0, 0, 0): the pipe reads
    // it as the successor of the last sample, and it is the spare room of 16-byte loads.
    Vec3 profileSamples[kProfileSampleCount + 1]{};
    std::uint32_t sampleCount = 0;  // samples written by the last panel drawing
};

// Angles of one segment's part of a swept object, 256 units to a full turn. The drag outside the
// panel sets the first two; the third stays 0.
struct SegmentOrientation {
    std::int32_t first = 0, second = 0, third = 0;
};

// The whole editor: the curve, the segment the orientation drag and the segment box act on, the
// two orientations and the drag state of the window procedure. One instance, owned by the App.
struct ProfileEditor {
    ProfileCurve curve;
    std::uint8_t currentSegment = 0;  // 0 or 1
    SegmentOrientation orientation[2];
    std::uint8_t draggedPoint = 0;  // 0..7 a profile point, 253 or 254 an axis point
    bool pointDrag = false;
    bool orientationDrag = false;
};

// Seeds `random` with `seed` (the caller passes timeStampLow16()) and draws the eight profile
// points, x then y for each, from randomInRange(0, 399): every coordinate lies in 0..398.
void initProfile(ProfileCurve& curve, RandomGenerator& random, std::uint16_t seed);

// The marker value of a point id: red for profile points, cyan for the axis points, id on top.
std::uint32_t panelMarkerValue(std::uint8_t id);

// Fills the 5 x 5 block at columns x - 5 .. x - 1, rows y - 2 .. y + 2 of target (a 400 x 400
// panel) with the marker value of id, after limiting x and y to 5..395.
void drawPanelMarker(DrawTarget& target, int x, int y, std::uint8_t id);

// Appends 24 samples of the cubic with control points p0..p3 (z = 0), at t close to k/24 for
// k = 1..24, to curve.profileSamples at curve.sampleCount, and sets each as one curve pixel in
// target (a 400 x 400 panel). At most 48 samples are ever kept: a call with a full array draws
// nothing and stores nothing.
void sampleBezierSegment(ProfileCurve& curve, DrawTarget& target, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3);

// Redraws the 400 x 400 panel (top row first) and recomputes all 48 samples: background, axis
// markers, axis line, the four handle lines, the eight profile markers, then both curves.
void drawProfilePanel(ProfileCurve& curve, std::uint32_t* panel);

// The id in the top byte of panel pixel (px, py), or kNoPointMark outside the panel.
std::uint8_t pickProfilePoint(const std::uint32_t* panel, int px, int py);

// A left press while a swept object is current, in panel coordinates (may lie outside the panel).
// Inside: a marked pixel starts a point drag of its id, an unmarked one does nothing. Outside:
// starts the orientation drag.
void pressProfilePanel(ProfileEditor& editor, const std::uint32_t* panel, int px, int py);

// A mouse move during the orientation drag, at client (x, y): the current segment's first angle
// becomes x mod 256, its second (y - 100) mod 256. Returns true when it changed them (the drag is
// on): the caller then redraws the panel and rebuilds the object.
bool dragSegmentAngle(ProfileEditor& editor, int clientX, int clientY);

// A mouse move during a point drag, in panel coordinates: for px >= 0 and py >= 0 the dragged
// point moves to (px, py), each limited to at most 399. Returns true when it moved the point
// (the caller then redraws and rebuilds); a move left of or above the panel changes nothing.
bool dragProfilePoint(ProfileEditor& editor, int px, int py);

// The left release: ends both drags.
void releaseProfileDrags(ProfileEditor& editor);

}  // namespace ostrevan
