/*
 * Draws a curve editor into a square pixel panel that doubles as its own hit map: the top byte of
 * a pixel is the id of the point whose marker covers it, or 0xff where there is none. A press
 * reads that byte to start a point drag, and a press outside the panel starts an orientation drag
 * instead. The drag functions change only the editor's data. The caller has to run
 * drawProfilePanel afterwards, which renews pixels, ids and curve samples together, because
 * picking sees the points as they were last drawn.
 */
#include "modelling/profile.h"

#include <algorithm>
#include <cmath>

#include "raster/plain_line.h"

namespace ostrevan {

namespace {

constexpr int kLastPanelIndex = kProfilePanelSize - 1;

int limitTo(int value, int low, int high) { return std::min(std::max(value, low), high); }

Vec3 pointAsVec3(ProfilePoint p) { return {static_cast<float>(p.x), static_cast<float>(p.y), 0.0f}; }

// Ids 0..7 index profilePoints, while 253 and 254 give axisPoints[0] and axisPoints[1]. There is
// no range check: 8..252 or 255 would index past an array, so an id has to pass isPointId first,
// as pressProfilePanel makes sure before it starts a drag.
ProfilePoint& pointById(ProfileCurve& curve, std::uint8_t id) {
    return id >= kFirstAxisPointId ? curve.axisPoints[id - kFirstAxisPointId] : curve.profilePoints[id];
}

bool isPointId(std::uint8_t id) {
    return id < kProfilePointCount || id == kFirstAxisPointId || id == kSecondAxisPointId;
}

void drawLineBetween(DrawTarget& target, ProfilePoint a, ProfilePoint b) {
    drawPlainLine(target, a.x, a.y, b.x, b.y);
}

}  // namespace

void initProfile(ProfileCurve& curve, RandomGenerator& random, std::uint16_t seed) {
    // Seeding comes before the first draw so that the seed governs all sixteen coordinates. The
    // axis points are left as they are.
    seedRandom(random, seed);
    for (ProfilePoint& p : curve.profilePoints) {
        p.x = randomInRange(random, 0, kLastPanelIndex);
        p.y = randomInRange(random, 0, kLastPanelIndex);
    }
}

std::uint32_t panelMarkerValue(std::uint8_t id) {
    // Both colours have a zero top byte, so the OR keeps the id intact: id 3 gives 0x03ff0000 and
    // id 253 gives 0xfd00ffff.
    const std::uint32_t colour = id >= kFirstAxisPointId ? kAxisMarkerColour : kProfileMarkerColour;
    return (static_cast<std::uint32_t>(id) << 24) | colour;
}

// Only the marker is shifted near an edge, not the stored point: x = 399 is limited to 395 and
// fills columns 390..394, x = 0 becomes 5 and fills columns 0..4.
void drawPanelMarker(DrawTarget& target, int x, int y, std::uint8_t id) {
    // The limits keep the block, which lies left of the point, inside the panel.
    x = limitTo(x, 5, kProfilePanelSize - 5);
    y = limitTo(y, 5, kProfilePanelSize - 5);
    const std::uint32_t value = panelMarkerValue(id);
    for (int row = y - 2; row <= y + 2; ++row) {
        std::uint32_t* line = target.buffer + static_cast<std::ptrdiff_t>(row) * target.pitch;
        for (int column = x - 5; column < x; ++column) line[column] = value;
    }
}

void sampleBezierSegment(ProfileCurve& curve, DrawTarget& target, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3) {
    // A whole segment has to fit: counts 0 and 24 pass, 48 returns.
    if (curve.sampleCount + kSamplesPerSegment > kProfileSampleCount) return;
    const float step = static_cast<float>(1.0 / kSamplesPerSegment);
    const float batchStep = step * 4.0f;
    // Four parameters at a time, each advanced by the rounded batch step, as the sample values of
    // the object builders depend on exactly these roundings.
    float t[4] = {step * 1.0f, step * 2.0f, step * 3.0f, step * 4.0f};
    // Six batches of four: lane 0 takes about 1/24, 5/24 .. 21/24 and lane 3 takes 4/24 .. 24/24.
    // So p0 itself is not sampled, while the last sample falls on or right next to p3.
    for (int batch = 0; batch < kSamplesPerSegment / 4; ++batch) {
        Vec3* out = curve.profileSamples + curve.sampleCount;
        for (int lane = 0; lane < 4; ++lane) {
            const float u = t[lane];
            const float w = 1.0f - u;
            const float b0 = w * (w * w);
            const float b1 = ((w * w) * 3.0f) * u;
            const float b2 = (3.0f * w) * (u * u);
            const float b3 = (u * u) * u;
            // The sums are grouped in pairs, and regrouping them could change the last bits of a
            // sample. At u = 0.5 the weights are 0.125, 0.375, 0.375 and 0.125.
            out[lane] = {(b0 * p0.x + b1 * p1.x) + (b2 * p2.x + b3 * p3.x),
                         (b0 * p0.y + b1 * p1.y) + (b2 * p2.y + b3 * p3.y),
                         (b0 * p0.z + b1 * p1.z) + (b2 * p2.z + b3 * p3.z)};
        }
        curve.sampleCount += 4;
        for (int lane = 0; lane < 4; ++lane) {
            // Control points inside the panel keep every sample inside; the limit only guards
            // the bitmap against points set outside it.
            const int x = limitTo(static_cast<int>(std::lrint(out[lane].x)), 0, kLastPanelIndex);
            const int y = limitTo(static_cast<int>(std::lrint(out[lane].y)), 0, kLastPanelIndex);
            target.buffer[static_cast<std::ptrdiff_t>(y) * target.pitch + x] = kPanelCurve;
        }
        for (float& u : t) u += batchStep;
    }
}

void drawProfilePanel(ProfileCurve& curve, std::uint32_t* panel) {
    std::fill(panel, panel + kProfilePanelSize * kProfilePanelSize, kPanelBackground);
    // Without this reset a second drawing would find the array full, and sampleBezierSegment would
    // neither store nor draw the curves.
    curve.sampleCount = 0;
    DrawTarget target{panel, kProfilePanelSize, kPanelLine};
    const ProfilePoint a = curve.axisPoints[0], b = curve.axisPoints[1];
    drawPanelMarker(target, a.x, a.y, kFirstAxisPointId);
    drawPanelMarker(target, b.x, b.y, kSecondAxisPointId);
    drawLineBetween(target, a, b);
    const ProfilePoint* p = curve.profilePoints;
    // The pairs 0-1, 2-3, 4-5 and 6-7 each tie a segment end to its neighbouring control point.
    // They precede the profile markers so that a line cannot wipe out a marker's id.
    for (int handle = 0; handle < kProfilePointCount; handle += 2) drawLineBetween(target, p[handle], p[handle + 1]);
    for (int id = 0; id < kProfilePointCount; ++id) drawPanelMarker(target, p[id].x, p[id].y, static_cast<std::uint8_t>(id));
    // Segment 0 has to go first to land in entries 0..23. Curve pixels have 0xff on top, so a
    // marker pixel crossed by a curve no longer picks its point.
    for (int segment = 0; segment < 2; ++segment) {
        const ProfilePoint* c = p + 4 * segment;
        sampleBezierSegment(curve, target, pointAsVec3(c[0]), pointAsVec3(c[1]), pointAsVec3(c[2]),
                            pointAsVec3(c[3]));
    }
}

std::uint8_t pickProfilePoint(const std::uint32_t* panel, int px, int py) {
    if (px < 0 || py < 0 || px > kLastPanelIndex || py > kLastPanelIndex) return kNoPointMark;
    return static_cast<std::uint8_t>(panel[py * kProfilePanelSize + px] >> 24);
}

void pressProfilePanel(ProfileEditor& editor, const std::uint32_t* panel, int px, int py) {
    if (px < 0 || py < 0 || px > kLastPanelIndex || py > kLastPanelIndex) {
        editor.orientationDrag = true;
        return;
    }
    const std::uint8_t id = pickProfilePoint(panel, px, py);
    // Only the marker values carry an id; anything else (a stray top byte) starts nothing.
    if (id == kNoPointMark || !isPointId(id)) return;
    editor.draggedPoint = id;
    editor.pointDrag = true;
}

bool dragSegmentAngle(ProfileEditor& editor, int clientX, int clientY) {
    if (!editor.orientationDrag) return false;
    // The mask keeps the index within the two orientations whatever currentSegment holds.
    SegmentOrientation& o = editor.orientation[editor.currentSegment & 1];
    // Mod 256 of a possibly negative client position: the low 8 bits, 0..255.
    o.first = clientX & 0xff;
    // For example clientY = 90 gives -10, which wraps to 246.
    o.second = (clientY - 100) & 0xff;
    return true;
}

bool dragProfilePoint(ProfileEditor& editor, int px, int py) {
    if (!editor.pointDrag || px < 0 || py < 0) return false;
    // draggedPoint is a valid id here because pressProfilePanel checks it before setting
    // pointDrag.
    ProfilePoint& p = pointById(editor.curve, editor.draggedPoint);
    p.x = static_cast<std::int16_t>(std::min(px, kLastPanelIndex));
    p.y = static_cast<std::int16_t>(std::min(py, kLastPanelIndex));
    return true;
}

void releaseProfileDrags(ProfileEditor& editor) {
    // draggedPoint keeps its old id, which has no effect until pointDrag is set again.
    editor.pointDrag = false;
    editor.orientationDrag = false;
}

}  // namespace ostrevan
