#pragma once
// A vector whose growth leaves new elements of a trivial type unset: for arrays that are written
// whole before they are read (a frame's vertex records, a join's output), often by several
// threads, so that growing a large one does not first pass over its fresh memory on one thread.
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace ostrevan {

template <class T>
struct UnsetAllocator : std::allocator<T> {
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);
    template <class U>
    struct rebind {
        using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <class U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    // Default-initialises (leaves unset) where std::allocator would value-initialise.
    template <class U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Arguments>
    void construct(U* at, Arguments&&... arguments) {
        ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
    }
};

template <class T>
using UnsetVector = std::vector<T, UnsetAllocator<T>>;

}  // namespace ostrevan
