#include "render/bands.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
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
        const int pieces = static_cast<int>(std::clamp<std::int64_t>((pixels + kBandPixels - 1) / kBandPixels,
                                                                     perSection[section], kMaxBands / sections));
        int cuts[kMaxBands + 1];
        cutRows(totals.data() + static_cast<std::size_t>(section) * height, height, pieces, cuts);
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

// Counts one finished piece of work; the last one wakes those waiting for all of them and
// returns true.
bool finishPiece(std::atomic<std::uint32_t>& done, std::uint32_t total) {
    if (done.fetch_add(1, std::memory_order_acq_rel) + 1 != total) return false;
    done.notify_all();
    return true;
}

// Returns once all `total` pieces are finished, and everything they wrote is visible.
void waitForPieces(std::atomic<std::uint32_t>& done, std::uint32_t total) {
    for (int spin = 0; spin < 2000; ++spin) {
        if (done.load(std::memory_order_acquire) >= total) return;
        _mm_pause();
    }
    for (std::uint32_t seen = done.load(std::memory_order_acquire); seen < total;
         seen = done.load(std::memory_order_acquire))
        done.wait(seen, std::memory_order_acquire);
}

template <class Model>
void drawBandedModel(const TriangleSource& source, float centreX, float centreY, const BandClear* clear,
                     FrameTarget& target, WorkerPool& pool, BandWork& work) {
    using Vertex = typename Model::Vertex;
    using Extra = typename Model::Extra;
    constexpr bool kHasExtra = !std::is_empty_v<Extra>;
    static_assert(!kHasExtra || sizeof(Extra) == sizeof(std::uint32_t), "a triangle's Extra is kept as one word");
    const Mesh& mesh = *source.mesh;  // its arrays are written through their pointers
    const std::uint32_t vertexCount = mesh.vertexCount, triangleCount = mesh.triangleCount;
    const int participants = pool.participants();
    const int width = target.width, height = target.height;
    const bool phong = source.shadingModel == kPhong;
    const int sections = phong ? 2 : 1;
    const std::int64_t rowCost = phong ? kPhongRowCost : kRowCost;

    // The previous frame's bands when it had this shape, else even ones.
    const BandLayout& last = work.layout;
    if (last.sections != sections || last.width != width || last.height != height ||
        last.participants != participants)
        work.layout = layoutBands(work, nullptr, sections, width, height, participants);
    const BandLayout& layout = work.layout;  // not changed until the job is over
    const std::uint16_t* rowBand = work.rowBand.data();

    std::vector<Vertex>& vertices = std::get<std::vector<Vertex>>(work.vertices);
    if (vertices.size() < vertexCount) vertices.resize(vertexCount);
    if constexpr (kHasExtra)
        if (work.triangleWords.size() < triangleCount) work.triangleWords.resize(triangleCount);
    work.rowWork.resize(static_cast<std::size_t>(participants));
    for (BandWork::RowWork& slice : work.rowWork)
        for (int section = 0; section < sections; ++section) slice.section[section].assign(height + 1, 0);
    const std::uint32_t vertexChunks = (vertexCount + kVertexChunk - 1) / kVertexChunk;
    const std::uint32_t triangleChunks =
        std::clamp<std::uint32_t>((triangleCount + kTriangleChunk - 1) / kTriangleChunk, 1, kMaxChunks);
    const std::uint32_t perChunk = (triangleCount + triangleChunks - 1) / triangleChunks;
    const std::size_t binCount = static_cast<std::size_t>(triangleChunks) * layout.count;
    if (work.bins.size() < binCount) work.bins.resize(binCount);
    const typename Model::Constants constants = Model::constants(source);
    // Pieces taken and finished: whoever is running takes the next one, so a participant that
    // starts late holds nobody up.
    std::atomic<std::uint32_t> nextVertexChunk{0}, verticesDone{0}, nextTriangleChunk{0}, trianglesDone{0},
        nextBand{0};
    PieceRange bandRanges[kMaxThreads];
    const auto started = std::chrono::steady_clock::now();

    auto job = [&](int self) {
        // 1. Each vertex centred and converted to its record, once.
        takePieces(nextVertexChunk, vertexChunks, [&](std::uint32_t chunk) {
            const std::uint32_t first = chunk * kVertexChunk, last = std::min(first + kVertexChunk, vertexCount);
            for (std::uint32_t i = first; i < last; ++i) {
                mesh.screenVertices[i].x += centreX;
                mesh.screenVertices[i].y += centreY;
                vertices[i] = Model::vertex(source, i);
            }
            finishPiece(verticesDone, vertexChunks);
        });
        waitForPieces(verticesDone, vertexChunks);

        // 2. Each triangle bounded, given its per-triangle value, counted into the row work and
        // put into the bin of every band it meets.
        BandWork::RowWork& mine = work.rowWork[self];
        takePieces(nextTriangleChunk, triangleChunks, [&](std::uint32_t chunk) {
            std::vector<std::uint32_t>* bins = work.bins.data() + static_cast<std::size_t>(chunk) * layout.count;
            for (int band = 0; band < layout.count; ++band) bins[band].clear();
            const std::uint32_t first = chunk * perChunk, last = std::min(first + perChunk, triangleCount);
            for (std::uint32_t t = first; t < last; ++t) {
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
                if constexpr (kHasExtra) work.triangleWords[t] = std::bit_cast<std::uint32_t>(Model::extra(source, tri));
                for (int section = 0; section < sections; ++section) {
                    const Columns columns = sectionColumns(sections, section, width);
                    // The 22.10 walk of model 15 stays within its corners' columns; the others
                    // may draw a little beyond them (model 8), so only model 15 bins by columns.
                    if (phong && (left >= columns.right || right <= columns.left)) continue;
                    const std::int64_t cost =
                        rowCost + std::max(std::min(right, columns.right) - std::max(left, columns.left), 0) / 2;
                    mine.section[section][top] += cost;
                    mine.section[section][bottom] -= cost;
                    // The section's bands follow one another down the rows: the one that holds
                    // the triangle's top row, then on while they start above its bottom.
                    const Band* end = layout.bands + layout.sectionFirst[section + 1];
                    const Band* rect = layout.bands + rowBand[static_cast<std::size_t>(section) * height + top];
                    for (; rect != end && rect->top < bottom; ++rect) bins[rect - layout.bands].push_back(t);
                }
            }
            if (finishPiece(trianglesDone, triangleChunks))
                work.setupMilliseconds =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        });
        waitForPieces(trianglesDone, triangleChunks);

        // 3. Bands taken one at a time, each cleared and then drawn from the bins of all chunks
        // in chunk order, which is triangle order.
        FrameTarget own = target;
        const auto drawBand = [&](std::uint32_t band) {
            const Band& rect = layout.bands[band];
            if (clear) clearBand(*clear, rect, own);
            for (std::uint32_t chunk = 0; chunk < triangleChunks; ++chunk) {
                for (const std::uint32_t t : work.bins[static_cast<std::size_t>(chunk) * layout.count + band]) {
                    const Triangle& tri = mesh.triangles[t];
                    const Vertex v[3] = {vertices[tri.v[0]], vertices[tri.v[1]], vertices[tri.v[2]]};
                    Extra extra{};
                    if constexpr (kHasExtra) extra = std::bit_cast<Extra>(work.triangleWords[t]);
                    Model::fill(v, extra, constants, source, rect, own);
                }
            }
        };
        // Models 0 to 12 spend much of a band's time moving its pixels through the cache, so a
        // participant takes the bands of its own share of the rows first: from frame to frame
        // the same core tends to clear and draw the same rows. Phong bands are bound by their
        // arithmetic, and taking them all in one order, which ends on the lighter bands at the
        // bottom, measured faster there.
        const auto bandCount = static_cast<std::uint32_t>(layout.count);
        if (phong)
            takePieces(nextBand, bandCount, drawBand);
        else
            takeOwnPiecesFirst(bandRanges, self, participants, bandCount, drawBand);
    };
    pool.run(job);
    // The next frame's bands, cut by this frame's work.
    work.layout = layoutBands(work, &work.rowWork, sections, width, height, participants);
}

}  // namespace

bool shadingModelBanded(int model) {
    return withBandedModel(model, [](auto) {});
}

bool drawBanded(const TriangleSource& source, float centreX, float centreY, const BandClear* clear,
                FrameTarget& target, WorkerPool& pool, BandWork& work) {
    return withBandedModel(source.shadingModel, [&](auto description) {
        drawBandedModel<decltype(description)>(source, centreX, centreY, clear, target, pool, work);
    });
}

}  // namespace ostrevan
