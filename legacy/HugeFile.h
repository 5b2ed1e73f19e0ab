#pragma once

#include "platform/os/FileSystem.h"

#include <cstdint>
#include <memory>
#include <string>

namespace korvane::legacy {

// The disk file under a container and its part header. The logical stream of pages begins
// right after the part header, which follows an optional stub (the container may be
// appended to another file). Containers spread over several part files are refused: a
// legacy database is always one part.
//
// Part header, 280 bytes:
//    0    8  signature       "KVPARTHD"
//    8    8  partition size  int64: capacity of a part file, this header included
//   16  261  next part       name of the next part file, NUL-padded; empty in the last
//  277    3  padding
class THugeFile {
public:
    static constexpr size_t PartHeaderSize = 280;
    static constexpr int64_t MinPartitionSize = 380;
    // The partition size of new containers: what the legacy engine used for a volume whose
    // file system it did not know.
    static constexpr int64_t DefaultPartitionSize = 2147483647;

    // Opens an existing container file. Raises "File <name> has corrupted header." when no
    // part header followed by a container header is found or the part header is unusable.
    static THugeFile open(const std::string& path, FileAccess access, FileShare share,
                          FileSystem& fs);
    // Creates the file with its part header; the logical stream is empty.
    static THugeFile create(const std::string& path, int64_t partitionSize, FileSystem& fs);

    // Reads up to size bytes of the logical stream; fewer at its end.
    size_t read(int64_t offset, void* buffer, size_t size) const;
    // Writes into the logical stream; false when the part cannot hold the bytes. Throws
    // EOSError when the disk refuses.
    bool write(int64_t offset, const void* buffer, size_t size);
    void resize(int64_t logicalSize);
    int64_t logicalSize() const;
    // Logical bytes the single part can hold.
    int64_t capacity() const { return partitionSize_ - int64_t(PartHeaderSize) - stubSize_; }
    int64_t stubSize() const { return stubSize_; }
    bool writable() const { return access_ == FileAccess::ReadWrite; }

private:
    std::unique_ptr<FileHandle> file_;
    FileAccess access_ = FileAccess::Read;
    int64_t stubSize_ = 0;
    int64_t partitionSize_ = DefaultPartitionSize;
};

} // namespace korvane::legacy
