#include "platform/pages.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

void refusePagesFrom(std::size_t bytes) { refusedFrom.store(bytes, std::memory_order_relaxed); }

std::size_t pageRoundedSize(std::size_t bytes) {
    if (bytes == 0) return kPageSize;
    return (bytes + kPageSize - 1) / kPageSize * kPageSize;
}

void* allocatePages(std::size_t bytes) {
    if (bytes == 0 || bytes >= refusedFrom.load(std::memory_order_relaxed)) return nullptr;
    const std::size_t size = pageRoundedSize(bytes), guard = guardSize();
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

void touchPages(void* memory, std::size_t bytes) {
    auto* bytesAt = static_cast<volatile unsigned char*>(memory);
    for (std::size_t at = 0; at < bytes; at += kPageSize) bytesAt[at] = bytesAt[at];
}

void releasePages(void* memory, std::size_t bytes) {
    if (memory == nullptr) return;
    const std::size_t guard = guardSize();
    munmap(static_cast<std::byte*>(memory) - guard, pageRoundedSize(bytes) + 2 * guard);
}

}  // namespace ostrevan
