#include "OutOfDumps.h"

#include <sys/mman.h>
#include <unistd.h>

namespace korvane {

namespace {

std::size_t mappedSize(std::size_t size) {
    static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (size + page - 1) / page * page;
}

} // namespace

void* allocateOutOfDumps(std::size_t size) {
    void* data = ::mmap(nullptr, mappedSize(size), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED)
        throw std::bad_alloc();
    // Best effort: a system that refuses still gets no core (see DumpGuard).
    ::madvise(data, mappedSize(size), MADV_DONTDUMP);
    return data;
}

void releaseOutOfDumps(void* data, std::size_t size) {
    ::munmap(data, mappedSize(size));
}

} // namespace korvane
