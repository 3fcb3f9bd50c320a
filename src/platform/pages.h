#pragma once
// Page memory: whole 4096-byte pages from the system, zero-filled and page-aligned, and
// PageArray, the owner of one such block.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace ostrevan {

class WorkerPool;

inline constexpr std::size_t kPageSize = 4096;

// Rounds a byte count up to whole pages (at least one page).
std::size_t pageRoundedSize(std::size_t bytes);

// Returns zero-filled, page-aligned memory of pageRoundedSize(bytes) bytes, or nullptr when the
// system refuses (or bytes is 0). With OSTREVAN_GUARD_PAGES=1 in the environment (a test mode)
// the block lies between two inaccessible pages, so that any access past it faults.
void* allocatePages(std::size_t bytes);

// The test seam for memory the system refuses: from this call on, allocatePages refuses every
// request of `bytes` bytes or more (SIZE_MAX, the start-up setting, refuses none).
void refusePagesFrom(std::size_t bytes);

inline constexpr std::size_t kAheadBlockBytes = std::size_t{1} << 20;

// Makes the pages of `blocks` blocks of kAheadBlockBytes from `memory` on `threads` threads of
// their own, as first writes would (every page keeps its contents), the blocks taken in turn,
// front first, so that the threads end together: until all are made, or until *stop (when given)
// becomes true. whenMade (when given) is called once, by the thread that ends last, or here when
// no thread starts (the system may refuse some). Gives back the threads, to be joined or
// detached; they hold what they use.
std::vector<std::thread> makePagesOnThreads(std::byte* memory, std::size_t blocks, int threads,
                                            std::shared_ptr<const std::atomic<bool>> stop = {},
                                            std::function<void()> whenMade = {});

// Pages made ahead of their use, for a process that waits while others work (the importer's
// worker parsing on one of its threads): a reserve of page memory whose pages threads of its own
// make, as first writes would, from make() on until stop(). The blocks of allocatePages of
// kAheadBlockBytes or more are cut from the reserve in order while it lasts (their pages that
// the threads had not come to are made by their first writes, as any). One reserve at a time:
// another one made while it lives reserves nothing, and there is none in the guard-page mode.
// The pages no block took go back to the system when the reserve is destroyed. Its calls come
// from one thread.
class PagesAhead {
public:
    // Reserves `bytes` (rounded down to whole blocks of kAheadBlockBytes), nothing when the
    // system refuses; makes none of its pages yet.
    explicit PagesAhead(std::size_t bytes);
    ~PagesAhead();
    PagesAhead(const PagesAhead&) = delete;
    PagesAhead& operator=(const PagesAhead&) = delete;

    // Starts `threads` threads that make the reserve's pages (makePagesOnThreads) until all are
    // made or stop() is called. Starts none while they run or once stop() was called.
    void make(int threads);
    // Stops the threads, each after its block, and waits for them to end. For good: the waiting
    // is over, and the cores are needed for other work.
    void stop();

    struct Reserve;  // the reserve's memory and threads, in the source

private:
    Reserve* reserve_ = nullptr;
};

// Writes every page of memory from allocatePages once, keeping its contents, so that later first
// writes do not take a page fault.
void touchPages(void* memory, std::size_t bytes);

// Returns memory from allocatePages; bytes must be the size that was asked for. nullptr is ignored.
void releasePages(void* memory, std::size_t bytes);

// Any block of memory the process owns (page memory, or a heap block: only the whole pages that
// lie inside it are touched).
struct MemoryBlock {
    void* memory;
    std::size_t bytes;
};

// Gives the whole pages inside every block back to the system, shared among the participants of
// pool; the blocks stay valid and read as zeros there. For memory that is about to be released:
// the system frees the pages of a large block on several threads at once instead of on the one
// that releases it. Blocks of nullptr are skipped.
void dropPages(const std::vector<MemoryBlock>& blocks, WorkerPool* pool);

// An array of T in one block of page memory, released when the owner is destroyed, assigned
// another block or reset. Moves, never copies. It reads as a plain T* wherever a routine takes
// the array by pointer.
template <class T>
class PageArray {
public:
    PageArray() = default;
    // Takes `bytes` of zero-filled page memory; empty (nullptr, 0 bytes) when the system refuses
    // or bytes is 0.
    explicit PageArray(std::size_t bytes)
        : data_(static_cast<T*>(allocatePages(bytes))), bytes_(data_ != nullptr ? bytes : 0) {}
    ~PageArray() { releasePages(data_, bytes_); }
    PageArray(PageArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}
    PageArray& operator=(PageArray&& other) noexcept {
        PageArray taken(std::move(other));
        std::swap(data_, taken.data_);
        std::swap(bytes_, taken.bytes_);
        return *this;
    }
    PageArray(const PageArray&) = delete;
    PageArray& operator=(const PageArray&) = delete;

    // Releases the block; the array is empty afterwards.
    void reset() { *this = PageArray(); }

    T* data() const { return data_; }
    // The size the block was asked for (its capacity is that rounded up to whole pages).
    std::size_t bytes() const { return bytes_; }
    T& operator[](std::size_t i) const { return data_[i]; }
    operator T*() const { return data_; }

private:
    T* data_ = nullptr;
    std::size_t bytes_ = 0;
};

}  // namespace ostrevan
