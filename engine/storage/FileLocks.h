#pragma once

// The byte locks this process takes on one open database file: single bytes waited for by the
// file's retry policy or tried once, runs of bytes taken whole or not at all, and the header
// lock, held by count within the process and taken from the file only by the first hold.

#include "platform/os/FileSystem.h"

#include <cstdint>

namespace korvane::engine {

class FileLocks {
public:
    // The file the locks are taken on from now, and how long a lock is waited for.
    void use(FileHandle& file, const RetryPolicy& retry) {
        file_ = &file;
        retry_ = retry;
    }
    // No file any more: every hold of the header lock is forgotten.
    void forget() {
        file_ = nullptr;
        headerHolds_ = 0;
    }

    bool lock(uint64_t position) { return file_->lockByte(position, retry_); }
    // One attempt, no retry.
    bool tryLock(uint64_t position) { return file_->tryLockByte(position); }
    // All count bytes from position, or none.
    bool tryLockRun(uint64_t position, uint64_t count) {
        return file_->tryLockBytes(position, count);
    }
    void unlock(uint64_t position) { file_->unlockByte(position); }
    bool isLockedByOther(uint64_t position) { return file_->isByteLockedByOther(position); }

    // One more hold of the header lock at position. True when this hold took it from the
    // file, which the holder may then catch up with; native error 20230 when not obtained.
    bool holdHeader(uint64_t position);
    // One hold less; the file's lock is let go with the last.
    void releaseHeader(uint64_t position);
    // Every hold let go at once: the first hold could not be completed.
    void abandonHeader(uint64_t position);
    int headerHolds() const { return headerHolds_; }

private:
    FileHandle* file_ = nullptr;
    RetryPolicy retry_;
    int headerHolds_ = 0;
};

} // namespace korvane::engine
