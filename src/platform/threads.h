#pragma once
// A pool of worker threads started once and released for one job at a time. The calling thread
// takes part as participant 0, so a pool of one participant runs every job on the caller. The
// threads run at normal priority, each allowed only on the processors the process may use.
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

namespace ostrevan {

inline constexpr int kMaxThreads = 64;
// The most threads used when none is given.
inline constexpr int kMaxDefaultThreads = 32;

// The number of processors in the process's affinity set (at least 1).
int usableProcessorCount();

// The thread count used when none is given: the usable processors, at most kMaxDefaultThreads.
int defaultThreadCount();

class WorkerPool {
public:
    // Starts participants - 1 threads (participants 1..kMaxThreads) and returns once each of them
    // waits for work, so that the process may fork right after (a thread still starting can hold
    // a lock of the allocator that the child would then wait for). A thread the system refuses
    // to start leaves the pool smaller; participants() tells how many can take part.
    explicit WorkerPool(int participants);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int participants() const { return count_; }

    // Calls job(0) on the calling thread and job(index) on each worker that wakes before the
    // caller's call has returned, each index at most once, then returns when every call that
    // began has returned. A worker that is slow to wake skips the job rather than hold it up, so
    // a job shares its work out by pieces that any call may take, and the call on index 0 takes
    // pieces until none is left. Not reentrant.
    template <class Job>
    void run(Job& job) {
        runJob([](void* raw, int index) { (*static_cast<Job*>(raw))(index); }, &job);
    }

private:
    void runJob(void (*body)(void*, int), void* argument);
    static void* threadMain(void* raw);
    void workerLoop(int index);

    struct Start {
        WorkerPool* pool;
        int index;
    };

    // state_: the generation of the current job in the high half; in the low half the workers
    // inside it, and kClosed once the caller's call has returned. A worker enters only the job of
    // the generation it woke for.
    static constexpr std::uint64_t kClosed = 0x80000000u;

    int count_ = 1;
    std::vector<pthread_t> threads_;
    std::vector<Start> starts_;
    void (*body_)(void*, int) = nullptr;  // written only while no job is open
    void* argument_ = nullptr;
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint32_t> waiting_{0};     // workers that have reached their loop
    std::atomic<std::uint32_t> generation_{0};  // one step per job released
    std::atomic<std::uint64_t> state_{kClosed};
};

// Calls piece(i) for every piece i this call takes from `next`, until all `count` pieces are
// taken: the way the calls of one job share its work.
template <class Piece>
void takePieces(std::atomic<std::uint32_t>& next, std::uint32_t count, Piece&& piece) {
    for (std::uint32_t i = next.fetch_add(1, std::memory_order_relaxed); i < count;
         i = next.fetch_add(1, std::memory_order_relaxed))
        piece(i);
}

// Counts one finished piece of the `total` of a stage in `done`; the call that finishes the last
// one wakes those in waitForPieces and returns true.
bool finishPiece(std::atomic<std::uint32_t>& done, std::uint32_t total);

// Returns once `done` counts all `total` pieces of a stage finished (finishPiece), with everything
// they wrote visible: the calls of a job meet here between stages. It spins a little while
// before it sleeps, since the last pieces are usually about to finish.
void waitForPieces(const std::atomic<std::uint32_t>& done, std::uint32_t total);

// The counters of a job's pieces cut into one contiguous range per participant, for
// takeOwnPiecesFirst; each on its own cache line, zero before the job.
struct alignas(64) PieceRange {
    std::atomic<std::uint32_t> next{0};
};

// Calls piece(i) for pieces this call takes until none of the `count` pieces is left: pieces
// 0 .. count - 1 are cut into `participants` equal contiguous ranges (ranges[k] counts range k),
// and participant `self` takes from its own range first, then from the others in turn. Every
// piece is done exactly once however many participants call, and in a job repeated frame after
// frame a piece tends to go to the same participant, whose cache may still hold its memory.
template <class Piece>
void takeOwnPiecesFirst(PieceRange* ranges, int self, int participants, std::uint32_t count, Piece&& piece) {
    for (int k = 0; k < participants; ++k) {
        const int range = (self + k) % participants;
        const std::uint32_t first = static_cast<std::uint32_t>(static_cast<std::uint64_t>(count) * range / participants);
        const std::uint32_t last =
            static_cast<std::uint32_t>(static_cast<std::uint64_t>(count) * (range + 1) / participants);
        for (std::uint32_t i = first + ranges[range].next.fetch_add(1, std::memory_order_relaxed); i < last;
             i = first + ranges[range].next.fetch_add(1, std::memory_order_relaxed))
            piece(i);
    }
}

// Elements per piece of the loops shared among a pool's participants: enough that taking a
// piece costs nothing beside doing it.
constexpr std::uint32_t kPieceElements = 1u << 14;

inline std::uint32_t pieceCount(std::uint32_t count, std::uint32_t size) {
    return static_cast<std::uint32_t>((std::uint64_t{count} + size - 1) / size);
}

// Calls body(first, last, piece) for the pieces [first, last) of size `size` that cover
// [0, count), each exactly once: shared among the participants of pool, or, without one, as one
// piece on this thread.
template <class Body>
void forPieces(WorkerPool* pool, std::uint32_t count, std::uint32_t size, const Body& body) {
    const std::uint32_t pieces = pieceCount(count, size);
    if (pool == nullptr || pool->participants() == 1 || pieces <= 1) {
        body(0u, count, 0u);
        return;
    }
    std::atomic<std::uint32_t> next{0};
    auto job = [&](int) {
        takePieces(next, pieces, [&](std::uint32_t piece) {
            const std::uint32_t first = piece * size;
            body(first, std::min(count, first + size), piece);
        });
    };
    pool->run(job);
}

// The piece size forPieces is given for `count` elements: kPieceElements with a pool, the whole
// range (one piece, whose results need no combining) without one.
inline std::uint32_t pieceSizeFor(WorkerPool* pool, std::uint32_t count) {
    return pool != nullptr ? kPieceElements : std::max(count, 1u);
}

}  // namespace ostrevan
