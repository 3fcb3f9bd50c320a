#pragma once
// Page memory: whole 4096-byte pages from the system, zero-filled and page-aligned.
#include <cstddef>

namespace ostrevan {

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

// Writes every page of memory from allocatePages once, keeping its contents, so that later first
// writes do not take a page fault.
void touchPages(void* memory, std::size_t bytes);

// Returns memory from allocatePages; bytes must be the size that was asked for. nullptr is ignored.
void releasePages(void* memory, std::size_t bytes);

}  // namespace ostrevan
