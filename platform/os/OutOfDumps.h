#pragma once

#include <cstddef>
#include <new>

namespace korvane {

// Memory of its own mapping, marked to be left out of core dumps: for buffers that hold
// deciphered data for long (the page cache). Throws std::bad_alloc when none is mapped.
void* allocateOutOfDumps(std::size_t size);
void releaseOutOfDumps(void* data, std::size_t size);

template <typename T> struct OutOfDumpsAllocator {
    using value_type = T;
    OutOfDumpsAllocator() = default;
    template <typename U> OutOfDumpsAllocator(const OutOfDumpsAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(allocateOutOfDumps(n * sizeof(T))); }
    void deallocate(T* data, std::size_t n) { releaseOutOfDumps(data, n * sizeof(T)); }
    template <typename U> bool operator==(const OutOfDumpsAllocator<U>&) const { return true; }
};

} // namespace korvane
