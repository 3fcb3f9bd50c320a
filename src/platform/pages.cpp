#include "platform/pages.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>

#include "platform/threads.h"

namespace ostrevan {

namespace {

// The test mode: with OSTREVAN_GUARD_PAGES set to anything but "" or "0", every block gets an
// inaccessible page on either side, so that a read or write past its whole pages faults at once
// instead of landing in a neighbouring mapping (the address sanitizer cannot see into page
// memory). Read once, since a block must be released in the mode it was taken in.
std::size_t guardSize() {
    static const std::size_t size = [] {
        const char* value = std::getenv("OSTREVAN_GUARD_PAGES");
        return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0 ? kPageSize : 0;
    }();
    return size;
}

std::atomic<std::size_t> refusedFrom{SIZE_MAX};

}  // namespace

struct PagesAhead::Reserve {
    Reserve(std::byte* at, std::size_t size) : memory(at), bytes(size) {}
    std::byte* memory;
    std::size_t bytes;
    std::size_t taken = 0;  // the front the blocks were cut from, under reserveMutex
    std::shared_ptr<std::atomic<bool>> stopped = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::thread> threads;
};

namespace {

std::mutex reserveMutex;
PagesAhead::Reserve* currentReserve = nullptr;  // under reserveMutex

// A block of `size` bytes (whole pages) cut from the front of the current reserve; nullptr when
// there is none or too little is left.
void* takeFromReserve(std::size_t size) {
    const std::lock_guard<std::mutex> lock(reserveMutex);
    PagesAhead::Reserve* reserve = currentReserve;
    if (reserve == nullptr || reserve->bytes - reserve->taken < size) return nullptr;
    void* block = reserve->memory + reserve->taken;
    reserve->taken += size;
    return block;
}

}  // namespace

void refusePagesFrom(std::size_t bytes) { refusedFrom.store(bytes, std::memory_order_relaxed); }

std::size_t pageRoundedSize(std::size_t bytes) {
    if (bytes == 0) return kPageSize;
    return (bytes + kPageSize - 1) / kPageSize * kPageSize;
}

void* allocatePages(std::size_t bytes) {
    if (bytes == 0 || bytes >= refusedFrom.load(std::memory_order_relaxed)) return nullptr;
    const std::size_t size = pageRoundedSize(bytes), guard = guardSize();
    if (size >= kAheadBlockBytes)
        if (void* block = takeFromReserve(size)) return block;
    void* whole = mmap(nullptr, size + 2 * guard, guard ? PROT_NONE : PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (whole == MAP_FAILED) return nullptr;
    auto* block = static_cast<std::byte*>(whole) + guard;
    if (guard && mprotect(block, size, PROT_READ | PROT_WRITE) != 0) {
        munmap(whole, size + 2 * guard);
        return nullptr;
    }
    return block;
}

PagesAhead::PagesAhead(std::size_t bytes) {
    bytes = bytes / kAheadBlockBytes * kAheadBlockBytes;
    if (bytes == 0 || guardSize() != 0) return;
    const std::lock_guard<std::mutex> lock(reserveMutex);
    if (currentReserve != nullptr) return;
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return;
    reserve_ = new Reserve(static_cast<std::byte*>(memory), bytes);
    currentReserve = reserve_;
}

PagesAhead::~PagesAhead() {
    if (reserve_ == nullptr) return;
    stop();
    const std::lock_guard<std::mutex> lock(reserveMutex);
    currentReserve = nullptr;
    if (reserve_->taken < reserve_->bytes) munmap(reserve_->memory + reserve_->taken, reserve_->bytes - reserve_->taken);
    delete reserve_;
}

std::vector<std::thread> makePagesOnThreads(std::byte* memory, std::size_t blocks, int threads,
                                            std::shared_ptr<const std::atomic<bool>> stop,
                                            std::function<void()> whenMade) {
    struct Making {
        std::atomic<std::size_t> nextBlock{0};
        std::atomic<int> working{0};
    };
    auto making = std::make_shared<Making>();
    making->working = threads;
    // The threads that never start count as ended: the one that brings the count to 0 says that
    // the pages are made.
    const auto ended = [making, whenMade](int count) {
        if (making->working.fetch_sub(count) == count && whenMade) whenMade();
    };
    std::vector<std::thread> started;
    started.reserve(static_cast<std::size_t>(std::max(threads, 0)));
    for (int t = 0; t < threads; ++t) {
        try {
            started.emplace_back([=] {
                for (;;) {
                    if (stop && stop->load(std::memory_order_relaxed)) break;
                    const std::size_t block = making->nextBlock.fetch_add(1, std::memory_order_relaxed);
                    if (block >= blocks) break;
                    madvise(memory + block * kAheadBlockBytes, kAheadBlockBytes, MADV_POPULATE_WRITE);
                }
                ended(1);
            });
        } catch (const std::system_error&) {
            ended(threads - t);
            return started;
        }
    }
    if (threads <= 0 && whenMade) whenMade();
    return started;
}

void PagesAhead::make(int threads) {
    if (reserve_ == nullptr || *reserve_->stopped || !reserve_->threads.empty()) return;
    // Making a page keeps its contents: blocks already cut off, or released and their addresses
    // mapped anew, lose nothing.
    reserve_->threads = makePagesOnThreads(reserve_->memory, reserve_->bytes / kAheadBlockBytes, threads, reserve_->stopped);
}

void PagesAhead::stop() {
    if (reserve_ == nullptr) return;
    *reserve_->stopped = true;
    for (std::thread& thread : reserve_->threads) thread.join();
    reserve_->threads.clear();
}

void touchPages(void* memory, std::size_t bytes) {
    auto* bytesAt = static_cast<volatile unsigned char*>(memory);
    for (std::size_t at = 0; at < bytes; at += kPageSize) bytesAt[at] = bytesAt[at];
}

void releasePages(void* memory, std::size_t bytes) {
    if (memory == nullptr) return;
    const std::size_t guard = guardSize();
    munmap(static_cast<std::byte*>(memory) - guard, pageRoundedSize(bytes) + 2 * guard);
}

void dropPages(const std::vector<MemoryBlock>& blocks, WorkerPool* pool) {
    // On one thread the release frees the pages as fast.
    if (pool == nullptr || pool->participants() == 1) return;
    // Each block's inner pages cut into chunks of kChunk bytes, numbered across the blocks.
    constexpr std::size_t kChunk = std::size_t{4} << 20;
    struct Pages {
        std::byte* first;
        std::size_t bytes, firstChunk;
    };
    std::vector<Pages> pages;
    std::size_t chunks = 0;
    for (const MemoryBlock& block : blocks) {
        if (block.memory == nullptr) continue;
        const auto start = reinterpret_cast<std::uintptr_t>(block.memory);
        const std::uintptr_t first = (start + kPageSize - 1) / kPageSize * kPageSize;
        const std::uintptr_t end = (start + block.bytes) / kPageSize * kPageSize;
        if (end <= first) continue;
        pages.push_back({reinterpret_cast<std::byte*>(first), end - first, chunks});
        chunks += (end - first + kChunk - 1) / kChunk;
    }
    if (chunks == 0 || chunks > UINT32_MAX) return;
    forPieces(pool, static_cast<std::uint32_t>(chunks), 1, [&](std::uint32_t first, std::uint32_t last, std::uint32_t) {
        for (std::uint32_t chunk = first; chunk < last; ++chunk) {
            const auto holder = std::upper_bound(pages.begin(), pages.end(), chunk,
                                                 [](std::size_t c, const Pages& p) { return c < p.firstChunk; }) - 1;
            const std::size_t at = (chunk - holder->firstChunk) * kChunk;
            madvise(holder->first + at, std::min(kChunk, holder->bytes - at), MADV_DONTNEED);
        }
    });
}

}  // namespace ostrevan
