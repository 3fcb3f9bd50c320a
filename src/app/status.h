#pragma once
// The name strip's text beside the model name: the object, its counts, the frame rate and a
// short notice; and the window title. Other code posts notices through postNotice.
#include <cstddef>
#include <string>

#include "scene/mesh.h"

namespace ostrevan {

struct App;

// How long a notice stays in the strip.
inline constexpr double kNoticeSeconds = 4.0;
// The shortest a name and a notice become when the strip is short of room, and the shortest
// anything is shortened to at all ("a...z").
inline constexpr std::size_t kShortestName = 12, kShortestNotice = 24, kShortestShortened = 5;
// How often the frame rate is measured anew.
inline constexpr double kFrameRatePeriod = 0.5;

struct StatusState {
    std::string objectName;  // the object file's name, or the built-in object's name
    std::string upAxis;      // "up +Y" beside the name, or empty (see upAxisPart)
    std::string notice;      // empty: none
    std::string activity;    // the work in progress beside the loop; empty: none
    double noticeUntil = 0;  // monotonic seconds
    std::string view;        // "perspective" while the perspective view shows, else empty
    std::string frameRate;   // "59.8 fps", "idle", or empty before the first measurement
    double rateStart = 0;    // start of the current measurement
    int rateFrames = 0;      // frames drawn since rateStart
    std::string title;       // the caption last given to the window
};

// Shows `text` in the name strip for kNoticeSeconds from `now`, replacing any earlier notice.
void postNotice(StatusState& status, std::string text, double now);

// postNotice at the present time: what commands call.
void postNotice(App& app, std::string text);

// A failure the user must hear of: postNotice, and the same text as a line on standard error
// (control bytes escaped), where a terminal or a log keeps it.
void reportFailure(App& app, const std::string& text);

// The same with words of its own for standard error (line breaks kept, control bytes escaped).
void reportFailure(App& app, const std::string& notice, const std::string& message);

// Removes the notice once its time is over.
void expireNotice(StatusState& status, double now);

// Counts one drawn frame; every kFrameRatePeriod the rate becomes frames per second, with one
// decimal. The first frame after idling clears "idle" and starts a new measurement.
void countFrame(StatusState& status, double now);

// The frame rate reads "idle" (the window waits for input) until frames are drawn again.
void markIdle(StatusState& status, double now);

// What the strip says of the object's up axis: "up +Y" and the like for an imported object and
// for any object turned from the projection .3ds and .asc files open with; else empty.
std::string upAxisPart(const MeshPlacement& placement);

// The parts of the strip after the model name, " | " between them: object (its name, and its up
// axis when upAxis is set), counts, view (while it is the perspective one), frame rate (when
// measured), and the work in progress and the notice (when showing) as one part.
std::string statusParts(const StatusState& status, unsigned vertexCount, unsigned triangleCount);

// `text` of at most `length` characters: as it is when short enough, else its start and end
// around "..." (empty below kShortestShortened).
std::string shortenedInMiddle(const std::string& text, std::size_t length);

// The same parts fitted into `cells` characters, never cut inside a part: while too long, the
// object's name is shortened in its middle (to kShortestName), the counts go, the notice is
// shortened (to kShortestNotice), then the frame rate, the view and the object's name go, and
// last the notice takes all the room left (shortened from its whole text, or gone).
std::string fitStatusParts(const StatusState& status, unsigned vertexCount, unsigned triangleCount,
                           int cells);

// The whole strip as one line: the model name without its padding, then statusParts.
std::string statusLine(const App& app);

// Draws the name strip at (10, 10): the model's name (cut at the strip's right end, VW, when
// nothing else fits), " | " and the fitted parts, padded with blanks to the strip's right end.
// Sets the window title (in valid UTF-8) from the name of what shows, the object file's or the
// built-in object's, when it changed.
void drawNameStrip(App& app, int shadingModel);

// The file-name part of a path ("dir/cube.3ds" gives "cube.3ds").
std::string fileNameOf(const std::string& path);

}  // namespace ostrevan
