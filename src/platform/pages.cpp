#include "platform/pages.h"

#include <sys/mman.h>

namespace ostrevan {

std::size_t pageRoundedSize(std::size_t bytes) {
    if (bytes == 0) return kPageSize;
    return (bytes + kPageSize - 1) / kPageSize * kPageSize;
}

void* allocatePages(std::size_t bytes) {
    if (bytes == 0) return nullptr;
    void* memory = mmap(nullptr, pageRoundedSize(bytes), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

void touchPages(void* memory, std::size_t bytes) {
    auto* bytesAt = static_cast<volatile unsigned char*>(memory);
    for (std::size_t at = 0; at < bytes; at += kPageSize) bytesAt[at] = bytesAt[at];
}

void releasePages(void* memory, std::size_t bytes) {
    if (memory != nullptr) munmap(memory, pageRoundedSize(bytes));
}

}  // namespace ostrevan
