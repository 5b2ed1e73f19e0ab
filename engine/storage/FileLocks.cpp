// The header lock's holds within the process over the file's one byte lock.
#include "engine/storage/FileLocks.h"

#include "engine/errors/NativeErrors.h"

#include <cassert>

namespace korvane::engine {

bool FileLocks::holdHeader(uint64_t position) {
    if (headerHolds_ > 0) {
        ++headerHolds_;
        return false;
    }
    if (!lock(position))
        raise<nativeError::DatabaseLocked>();
    headerHolds_ = 1;
    return true;
}

void FileLocks::releaseHeader(uint64_t position) {
    assert(headerHolds_ > 0);
    if (--headerHolds_ == 0 && file_)
        unlock(position);
}

void FileLocks::abandonHeader(uint64_t position) {
    headerHolds_ = 0;
    unlock(position);
}

} // namespace korvane::engine
