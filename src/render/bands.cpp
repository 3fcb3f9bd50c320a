#include "render/bands.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <new>
#include <type_traits>

#include "render/model_setup.h"
#include "render/numeric.h"

namespace ostrevan {

namespace {

using namespace model_setup;

// The estimated work of one row of a triangle, in pixels: the span set-up counts as kRowCost
// pixels and about half the bounding box's width is drawn per row. Phong pixels are so dear
// that the set-up matters less there.
constexpr std::int64_t kRowCost = 8, kPhongRowCost = 2;

// Pieces of the conversion and the binning: small enough that every participant gets a few even
// on a small mesh, large enough that taking one costs little.
constexpr std::uint32_t kVertexChunk = 1024;   // vertices converted per piece of work
constexpr std::uint32_t kPrefetchAhead = 16;   // how many vertices ahead a conversion asks for its memory
constexpr std::uint32_t kTriangleChunk = 512;  // at least this many triangles per chunk
constexpr std::uint32_t kMaxChunks = 256;

// The columns of section s: the whole width, or the left or right half for model 15.
struct Columns {
    int left, right;
};
Columns sectionColumns(int sections, int section, int width) {
    if (sections == 1) return {0, width};
    return section == 0 ? Columns{0, width / 2} : Columns{width / 2, width};
}

// Cuts rows 0 .. height - 1 into `count` bands that share the work of rowTotals (each row's
// work) about equally, or equally many rows when there is no work: cuts[0] = 0, cuts[count] =
// height.
void cutRows(const std::int64_t* rowTotals, int height, int count, int* cuts) {
    std::int64_t total = 0;
    if (rowTotals)
        for (int y = 0; y < height; ++y) total += rowTotals[y];
    cuts[0] = 0;
    cuts[count] = height;
    if (total == 0) {
        for (int k = 1; k < count; ++k) cuts[k] = static_cast<int>(static_cast<std::int64_t>(height) * k / count);
        return;
    }
    std::int64_t before = 0;  // the work of rows 0 .. y - 1
    int y = 0;
    for (int k = 1; k < count; ++k) {
        while (y < height && before * count < total * k) before += rowTotals[y++];
        cuts[k] = y;
    }
}

// The bands of a frame of the given shape. Without row work (rowWork null) every section gets
// even cuts and, with two sections, half the participants; otherwise the participants go to the
// sections by their work, at least one each, and the rows are cut by it.
BandLayout layoutBands(BandWork& work, const std::vector<BandWork::RowWork>* rowWork, int sections, int width,
                       int height, int participants) {
    BandLayout layout;
    layout.sections = sections;
    layout.width = width;
    layout.height = height;
    layout.participants = participants;
    std::vector<std::int64_t>& totals = work.rowTotals;
    totals.assign(static_cast<std::size_t>(sections) * height, 0);
    std::int64_t sectionWork[2] = {0, 0};
    if (rowWork) {
        for (int section = 0; section < sections; ++section) {
            std::int64_t running = 0;
            std::int64_t* rows = totals.data() + static_cast<std::size_t>(section) * height;
            for (int y = 0; y < height; ++y) {
                for (const BandWork::RowWork& slice : *rowWork) running += slice.section[section][y];
                rows[y] = running;
                sectionWork[section] += running;
            }
        }
    }
    int perSection[2] = {participants, 0};
    if (sections == 2) {
        const std::int64_t both = sectionWork[0] + sectionWork[1];
        const int left = both > 0 ? static_cast<int>((sectionWork[0] * participants + both / 2) / both)
                                  : participants / 2;
        perSection[0] = std::clamp(left, 1, std::max(1, participants - 1));
        perSection[1] = std::max(1, participants - perSection[0]);
    }
    for (int section = 0; section < sections; ++section) {
        layout.sectionFirst[section] = layout.count;
        const Columns columns = sectionColumns(sections, section, width);
        const std::int64_t pixels = static_cast<std::int64_t>(columns.right - columns.left) * height;
        const std::int64_t bandPixels = sections == 1 ? kBandPixels : kPhongBandPixels;
        std::int64_t pieces = (pixels + bandPixels - 1) / bandPixels;
        if (sections == 1) pieces = (pieces + participants - 1) / participants * participants;
        pieces = std::clamp<std::int64_t>(pieces, perSection[section], kMaxBands / sections);
        int cuts[kMaxBands + 1];
        cutRows(totals.data() + static_cast<std::size_t>(section) * height, height, static_cast<int>(pieces), cuts);
        for (int k = 0; k < pieces; ++k) {
            if (cuts[k] == cuts[k + 1]) continue;
            layout.bands[layout.count++] = {static_cast<std::int16_t>(cuts[k]), static_cast<std::int16_t>(cuts[k + 1]),
                                            static_cast<std::int16_t>(columns.left),
                                            static_cast<std::int16_t>(columns.right)};
        }
    }
    layout.sectionFirst[sections] = layout.count;
    work.rowBand.resize(static_cast<std::size_t>(sections) * height);
    for (int section = 0; section < sections; ++section)
        for (int band = layout.sectionFirst[section]; band < layout.sectionFirst[section + 1]; ++band)
            std::fill(work.rowBand.begin() + static_cast<std::ptrdiff_t>(section) * height + layout.bands[band].top,
                      work.rowBand.begin() + static_cast<std::ptrdiff_t>(section) * height + layout.bands[band].bottom,
                      static_cast<std::uint16_t>(band));
    return layout;
}

// Clears rect of the target's buffers as clear asks.
void clearBand(const BandClear& clear, const Band& rect, const FrameTarget& target) {
    const int columns = rect.right - rect.left, rows = rect.bottom - rect.top;
    // Rows of the full width follow one another, so one fill covers them all.
    const bool whole = columns == target.width;
    const std::uint32_t words = static_cast<std::uint32_t>(whole ? columns * rows : columns);
    for (int y = rect.top; y < (whole ? rect.top + 1 : rect.bottom); ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * target.width + rect.left;
        if (clear.frame) fillWords(target.frame + at, words, 0);
        fillWords(reinterpret_cast<std::uint32_t*>(target.depth) + at, words, clear.depth);
    }
}

// One stage of a banded frame: its pieces, taken by whoever is running and counted when done.
struct Stage {
    std::uint32_t count = 0;
    std::atomic<std::uint32_t> next{0}, done{0};
};

// What the three stages of one banded frame of Model share. The stages run on every participant
// of the pool in turn: convertVertices, then (once every vertex is converted) binTriangles, then
// (once every triangle is binned) drawBands.
template <class Model>
struct BandedFrame {
    using Vertex = typename Model::Vertex;
    const TriangleSource& source;
    Vec3* screenVertices;  // source.mesh's own array, centred by convertVertices
    float centreX, centreY;
    const BandClear* clear;
    const FrameTarget& target;
    BandWork& work;
    const BandLayout& layout;  // not changed until the frame is over
    UnsetVector<Vertex>& vertices;
    typename Model::Constants constants;
    int participants, sections;
    std::uint32_t perChunk;  // triangles per chunk of the binning
    std::chrono::steady_clock::time_point started;
    Stage convert, bin, draw;
    PieceRange bandRanges[kMaxThreads];
    std::atomic<bool> refused;  // a bin could not grow, on whichever participant: no band is drawn
};

// Stage 1: each vertex centred and converted to its record, once.
template <class Model>
void convertVertices(BandedFrame<Model>& frame) {
    const TriangleSource& source = frame.source;
    const std::uint32_t vertexCount = source.mesh->vertexCount;
    takePieces(frame.convert.next, frame.convert.count, [&](std::uint32_t chunk) {
        const std::uint32_t first = chunk * kVertexChunk, end = std::min(first + kVertexChunk, vertexCount);
        for (std::uint32_t i = first; i < end; ++i) {
            if (i + kPrefetchAhead < end) Model::prefetch(source, i + kPrefetchAhead);
            frame.screenVertices[i].x += frame.centreX;
            frame.screenVertices[i].y += frame.centreY;
            frame.vertices[i] = Model::vertex(source, i);
        }
        finishPiece(frame.convert.done, frame.convert.count);
    });
}

// Stage 2: each triangle bounded, given its per-triangle value, counted into participant self's
// row work and put into the bin of every band it meets.
template <class Model>
void binTriangles(BandedFrame<Model>& frame, int self) {
    constexpr bool kHasExtra = !std::is_empty_v<typename Model::Extra>;
    static_assert(!kHasExtra || sizeof(typename Model::Extra) == sizeof(std::uint32_t),
                  "a triangle's Extra is kept as one word");
    const TriangleSource& source = frame.source;
    const Mesh& mesh = *source.mesh;
    const BandLayout& layout = frame.layout;
    const std::uint16_t* rowBand = frame.work.rowBand.data();
    const auto* vertices = frame.vertices.data();
    const int width = frame.target.width, height = frame.target.height, sections = frame.sections;
    const bool phong = source.shadingModel == kPhong;
    const std::int64_t rowCost = phong ? kPhongRowCost : kRowCost;
    BandWork::RowWork& mine = frame.work.rowWork[self];
    takePieces(frame.bin.next, frame.bin.count, [&](std::uint32_t chunk) {
        // A refusal is caught here so that this participant still finishes its piece.
        try {
            std::vector<std::uint32_t>* bins = frame.work.bins.data() + static_cast<std::size_t>(chunk) * layout.count;
            for (int band = 0; band < layout.count; ++band) bins[band].clear();
            const std::uint32_t first = chunk * frame.perChunk, end = std::min(first + frame.perChunk, mesh.triangleCount);
            for (std::uint32_t t = first; t < end; ++t) {
                const Triangle& tri = mesh.triangles[t];
                const ScreenPoint a = vertices[tri.v[0]].point, b = vertices[tri.v[1]].point;
                // A triangle draws rows min y .. max y - 1 only, a line from corner 0 to corner 1
                // rows min y .. max y; rows outside the viewport are in no band.
                int top, bottom, left, right;
                if constexpr (Model::kCorners == 3) {
                    const ScreenPoint c = vertices[tri.v[2]].point;
                    top = std::min({a.y, b.y, c.y});
                    bottom = std::max({a.y, b.y, c.y});
                    left = std::min({a.x, b.x, c.x});
                    right = std::max({a.x, b.x, c.x});
                } else {
                    top = std::min(a.y, b.y);
                    bottom = std::max(a.y, b.y) + 1;
                    left = std::min(a.x, b.x);
                    right = std::max(a.x, b.x) + 1;
                }
                top = std::max(top, 0);
                bottom = std::min(bottom, height);
                if (top >= bottom) continue;
                if constexpr (kHasExtra) frame.work.triangleWords[t] = std::bit_cast<std::uint32_t>(Model::extra(source, tri));
                for (int section = 0; section < sections; ++section) {
                    const Columns columns = sectionColumns(sections, section, width);
                    // The 22.10 walk of model 15 stays within its corners' columns; the others may
                    // draw a little beyond them (model 8), so only model 15 bins by columns.
                    if (phong && (left >= columns.right || right <= columns.left)) continue;
                    const std::int64_t cost =
                        rowCost + std::max(std::min(right, columns.right) - std::max(left, columns.left), 0) / 2;
                    mine.section[section][top] += cost;
                    mine.section[section][bottom] -= cost;
                    // The section's bands follow one another down the rows: the one that holds the
                    // triangle's top row, then on while they start above its bottom.
                    const Band* sectionEnd = layout.bands + layout.sectionFirst[section + 1];
                    const Band* rect = layout.bands + rowBand[static_cast<std::size_t>(section) * height + top];
                    for (; rect != sectionEnd && rect->top < bottom; ++rect) bins[rect - layout.bands].push_back(t);
                }
            }
        } catch (const std::bad_alloc&) {
            frame.refused.store(true, std::memory_order_relaxed);
        }
        if (finishPiece(frame.bin.done, frame.bin.count))
            frame.work.setupMilliseconds =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frame.started).count();
    });
}

// Stage 3: bands taken one at a time, each cleared and then drawn from the bins of all chunks in
// chunk order, which is triangle order.
template <class Model>
void drawBands(BandedFrame<Model>& frame, int self) {
    using Vertex = typename Model::Vertex;
    using Extra = typename Model::Extra;
    const TriangleSource& source = frame.source;
    const Mesh& mesh = *source.mesh;
    const BandLayout& layout = frame.layout;
    const auto* vertices = frame.vertices.data();
    const std::uint32_t chunks = frame.bin.count;
    FrameTarget own = frame.target;
    const auto drawBand = [&](std::uint32_t band) {
        const Band& rect = layout.bands[band];
        if (frame.clear) clearBand(*frame.clear, rect, own);
        for (std::uint32_t chunk = 0; chunk < chunks; ++chunk) {
            for (const std::uint32_t t : frame.work.bins[static_cast<std::size_t>(chunk) * layout.count + band]) {
                const Triangle& tri = mesh.triangles[t];
                const Vertex v[3] = {vertices[tri.v[0]], vertices[tri.v[1]], vertices[tri.v[2]]};
                Extra extra{};
                if constexpr (!std::is_empty_v<Extra>) extra = std::bit_cast<Extra>(frame.work.triangleWords[t]);
                Model::fill(v, extra, frame.constants, source, rect, own);
            }
        }
    };
    // Models 0 to 12 spend much of a band's time moving its pixels through the cache, so a
    // participant takes the bands of its own share of the rows first: from frame to frame the
    // same core tends to clear and draw the same rows. Phong bands are bound by their arithmetic,
    // and taking them all in one order, which ends on the lighter bands at the bottom, measured
    // faster there.
    if (source.shadingModel == kPhong)
        takePieces(frame.draw.next, frame.draw.count, drawBand);
    else
        takeOwnPiecesFirst(frame.bandRanges, self, frame.participants, frame.draw.count, drawBand);
}

// True when layout was cut for a frame of this shape.
bool layoutFits(const BandLayout& layout, int sections, int width, int height, int participants) {
    return layout.sections == sections && layout.width == width && layout.height == height &&
           layout.participants == participants;
}

// Draws the frame; false when a bin could not grow (no band is then drawn). The records that
// grow before the job throw std::bad_alloc when refused.
template <class Model>
bool drawBandedModel(const TriangleSource& source, Vec3* screenVertices, float centreX, float centreY,
                     const BandClear* clear, const FrameTarget& target, WorkerPool& pool, BandWork& work) {
    const Mesh& mesh = *source.mesh;
    const int participants = pool.participants();
    const int sections = source.shadingModel == kPhong ? 2 : 1;

    // The previous frame's bands when it had this shape, else even ones.
    if (!layoutFits(work.layout, sections, target.width, target.height, participants))
        work.layout = layoutBands(work, nullptr, sections, target.width, target.height, participants);

    auto& vertices = std::get<UnsetVector<typename Model::Vertex>>(work.vertices);
    if (vertices.size() < mesh.vertexCount) vertices.resize(mesh.vertexCount);
    if constexpr (!std::is_empty_v<typename Model::Extra>)
        if (work.triangleWords.size() < mesh.triangleCount) work.triangleWords.resize(mesh.triangleCount);
    work.rowWork.resize(static_cast<std::size_t>(participants));
    for (BandWork::RowWork& slice : work.rowWork)
        for (int section = 0; section < sections; ++section) slice.section[section].assign(target.height + 1, 0);
    const std::uint32_t triangleChunks =
        std::clamp<std::uint32_t>((mesh.triangleCount + kTriangleChunk - 1) / kTriangleChunk, 1, kMaxChunks);
    const std::size_t binCount = static_cast<std::size_t>(triangleChunks) * work.layout.count;
    if (work.bins.size() < binCount) work.bins.resize(binCount);

    BandedFrame<Model> frame{source,
                             screenVertices,
                             centreX,
                             centreY,
                             clear,
                             target,
                             work,
                             work.layout,
                             vertices,
                             Model::constants(source),
                             participants,
                             sections,
                             (mesh.triangleCount + triangleChunks - 1) / triangleChunks,
                             std::chrono::steady_clock::now(),
                             {},
                             {},
                             {},
                             {},
                             {false}};
    frame.convert.count = (mesh.vertexCount + kVertexChunk - 1) / kVertexChunk;
    frame.bin.count = triangleChunks;
    frame.draw.count = static_cast<std::uint32_t>(work.layout.count);
    // Whoever is running takes the next piece of a stage, so a participant that starts late holds
    // nobody up; all meet between the stages.
    auto job = [&](int self) {
        convertVertices(frame);
        waitForPieces(frame.convert.done, frame.convert.count);
        binTriangles(frame, self);
        waitForPieces(frame.bin.done, frame.bin.count);
        if (frame.refused.load(std::memory_order_relaxed)) return;
        drawBands(frame, self);
    };
    pool.run(job);
    if (frame.refused.load(std::memory_order_relaxed)) return false;
    // The next frame's bands, cut by this frame's work.
    work.layout = layoutBands(work, &work.rowWork, sections, target.width, target.height, participants);
    return true;
}

}  // namespace

bool shadingModelBanded(int model) {
    return withBandedModel(model, [](auto) {});
}

BandedResult drawBanded(const TriangleSource& source, Vec3* screenVertices, float centreX, float centreY,
                        const BandClear* clear, const FrameTarget& target, WorkerPool& pool, BandWork& work) {
    // The records grow on the calling thread before the job and in the job's binning, which
    // catches its own refusals so that every participant still finishes its pieces.
    bool drawn = false;
    const bool banded = withBandedModel(source.shadingModel, [&](auto description) {
        try {
            drawn = drawBandedModel<decltype(description)>(source, screenVertices, centreX, centreY, clear, target,
                                                           pool, work);
        } catch (const std::bad_alloc&) {
            drawn = false;
        }
    });
    if (!banded) return BandedResult::NotBanded;
    if (drawn) return BandedResult::Drawn;
    work = BandWork{};
    return BandedResult::MemoryRefused;
}

}  // namespace ostrevan
