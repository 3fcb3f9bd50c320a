#pragma once
// The banded raster path of models 0 to 9, 11, 12 and 15 and of the file's own look. Every vertex is converted to its rasterizer
// record once per frame, every triangle is bounded and binned to the bands its rows (for model
// 15 also its columns; for the line models the rows of the line from corner 0 to corner 1) meet,
// and each band is drawn by one participant of the worker pool from its bins, in triangle order.
// Models 0 to 12 cut the rows into bands of about kBandPixels pixels, at least one per
// participant; model 15 first splits the columns at VW / 2, as its quadrants do, and then cuts
// each half into rows, the participants shared between the halves by their work. The row cuts
// follow the previous frame's estimate of each row's work. Since a triangle draws every row (and
// column) of a band it meets, the frame does not depend on where the rows are cut.
#include <cstdint>
#include <tuple>
#include <vector>

#include "platform/threads.h"
#include "platform/unset_vector.h"
#include "raster/bump.h"
#include "raster/flat.h"
#include "raster/gouraud.h"
#include "raster/gouraud_textured.h"
#include "raster/lines.h"
#include "raster/look.h"
#include "raster/phong.h"
#include "raster/textured.h"
#include "render/setup.h"

namespace ostrevan {

// A band of models 0 to 12 holds about this many pixels (frame and depth words together 8 MiB),
// and their band count is a multiple of the participants, so that every participant's own share
// of the rows is as large. A triangle that meets two bands is sorted and set up in both: at the
// viewport sizes of a desktop window that makes one band per participant, which measured faster
// than bands of 131072 pixels and those faster than bands of 32768, whose rows stay in a core's
// cache. A band of model 15 holds about kPhongBandPixels (256 KiB), whose pixels cost so much
// that the set-up counts for little. There is still at least one band per participant, and
// model 15 has at least its two column halves.
inline constexpr int kBandPixels = 1048576;
inline constexpr int kPhongBandPixels = 32768;
inline constexpr int kMaxBands = 1024;
static_assert(kMaxBands >= 2 * kMaxThreads);
static_assert(kMaxBands <= 1 << 16, "BandWork::rowBand holds band numbers in 16 bits");

// The bands of one frame: one or two sections of columns, each cut into rows.
struct BandLayout {
    int count = 0;
    Band bands[kMaxBands];            // section by section, each section's bands top to bottom
    int sectionFirst[3] = {0, 0, 0};  // the first band of each section; then count
    // What the bands were cut for; a frame of another shape starts from even cuts.
    int sections = 0, width = 0, height = 0, participants = 0;
};

// What the banded path keeps from frame to frame, so that frames allocate nothing once the mesh
// and the thread count have settled, and so that each frame's bands are cut by the work the
// previous frame measured. Only drawBanded uses it.
struct BandWork {
    // One participant's row work estimate per section: a triangle's work per row is added at its
    // first row and taken off one past its last.
    struct alignas(64) RowWork {
        std::vector<std::int64_t> section[2];
    };
    std::vector<RowWork> rowWork;
    std::vector<std::int64_t> rowTotals;  // the summed work of each row, while the bands are cut
    // For each section and row of the layout, the band that holds the row: section * height + y.
    std::vector<std::uint16_t> rowBand;
    // The triangles of each chunk for each band, in triangle order: chunk * layout.count + band.
    std::vector<std::vector<std::uint32_t>> bins;
    // Each model's vertex records, and each drawn triangle's one-word Extra (flat colour,
    // material): written before they are read in every frame.
    std::tuple<UnsetVector<GouraudVertex>, UnsetVector<TexturedVertex>, UnsetVector<GouraudTexturedVertex>,
               UnsetVector<BumpVertex>, UnsetVector<FlatVertex>, UnsetVector<PhongVertex>, UnsetVector<TexturedLineEnd>,
               UnsetVector<LookVertex>>
        vertices;
    UnsetVector<std::uint32_t> triangleWords;
    BandLayout layout;
    double setupMilliseconds = 0;  // the last frame's conversion, bounding and binning
};

// What each band clears in its own rows and columns before it draws: the frame words to 0 when
// frame is true, and the depth words to depth.
struct BandClear {
    bool frame;
    std::uint32_t depth;
};

// True for the banded models: 0 to 9, 11, 12, 15 and kFileLook.
bool shadingModelBanded(int model);

// What drawBanded did.
enum class BandedResult {
    NotBanded,      // the model is not banded: nothing was done
    Drawn,
    MemoryRefused,  // the frame's records could not grow: the picture is unfinished, work is freed
};

// For a banded model (0 to 9, 11, 12, 15 or kFileLook): adds (centreX, centreY) to the x and y of every
// screen vertex in screenVertices, which is source.mesh's own array (the one place the frame
// writes it), then, with every participant of pool, clears the buffers as clear asks (when it is
// not null) and draws the triangles of source into target, and returns Drawn. The result is that
// of clearing first and then drawTriangles over each band of shadingBand, for any participant
// count. When memory for work's records is refused, on any participant, no band is drawn, work
// is emptied (its memory freed) and the answer is MemoryRefused. For the other models it does
// nothing and returns NotBanded.
BandedResult drawBanded(const TriangleSource& source, Vec3* screenVertices, float centreX, float centreY,
                        const BandClear* clear, const FrameTarget& target, WorkerPool& pool, BandWork& work);

}  // namespace ostrevan
