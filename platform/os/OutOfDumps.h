#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace korvane {

// Memory of its own mapping, marked to be left out of core dumps: for buffers that hold
// deciphered data for long (the page cache). It comes zeroed (fresh, or wiped when released).
// Throws std::bad_alloc when none is mapped.
void* allocateOutOfDumps(std::size_t size);
void releaseOutOfDumps(void* data, std::size_t size);

template <typename T> struct OutOfDumpsAllocator {
    using value_type = T;
    OutOfDumpsAllocator() = default;
    template <typename U> OutOfDumpsAllocator(const OutOfDumpsAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(allocateOutOfDumps(n * sizeof(T))); }
    void deallocate(T* data, std::size_t n) { releaseOutOfDumps(data, n * sizeof(T)); }
    // The memory comes zeroed: a value-initialised byte needs no writing (a page image of
    // 4 KB is not cleared twice).
    template <typename U> void construct(U*) noexcept {
        static_assert(std::is_trivially_default_constructible_v<U>);
    }
    template <typename U, typename... Args> void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
    template <typename U> bool operator==(const OutOfDumpsAllocator<U>&) const { return true; }
};

} // namespace korvane
