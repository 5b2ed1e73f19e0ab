/*
 * Turns offsets in a logical byte stream into positions in a disk file whose part header may come
 * after foreign bytes. Opening searches for that header and creating writes one at offset 0; both
 * settle the stub and partition sizes on which the later calls rest. Stream offset 0 then lies at
 * stub + 280. Reads are cut at the part's capacity, while writes that would cross it are refused
 * whole.
 */
#include "legacy/HugeFile.h"

#include "legacy/LegacyError.h"
#include "platform/os/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace korvane::legacy {

namespace {

constexpr char PartSignature[] = "KVPARTHD";
constexpr char ContainerSignature[] = "KVSFSSGN";
constexpr size_t SignatureSize = 8;
constexpr size_t PartitionSizeOffset = 8;
constexpr size_t NextPartOffset = 16;
constexpr size_t NextPartSize = 261;

std::string nameWithoutFolder(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

[[noreturn]] void corruptedHeader(const std::string& path) {
    throw ELegacyError("File " + nameWithoutFolder(path) + " has corrupted header.");
}

// The offset of the part header: the first place where the part signature is followed,
// one part header further on, by the container signature. -1 when there is none.
int64_t findStub(FileHandle& file) {
    constexpr size_t window = THugeFile::PartHeaderSize + SignatureSize;
    constexpr size_t chunk = 1 << 16;
    // The buffer reaches one window (288 bytes) past the chunk, so a header starting on the
    // chunk's last byte, 65535, is still compared whole; the next round begins at 65536 and
    // repeats no position.
    std::vector<uint8_t> buffer(chunk + window);
    for (uint64_t start = 0;; start += chunk) {
        size_t got = file.readAt(buffer.data(), buffer.size(), start);
        for (size_t at = 0; at + window <= got && at < chunk; ++at) {
            if (std::memcmp(&buffer[at], PartSignature, SignatureSize) == 0 &&
                std::memcmp(&buffer[at + THugeFile::PartHeaderSize], ContainerSignature,
                            SignatureSize) == 0)
                return int64_t(start + at);
        }
        // An unfilled buffer is taken as the end of the file; by then each position with room for
        // a window has been tried.
        if (got < buffer.size())
            return -1;
    }
}

} // namespace

THugeFile THugeFile::open(const std::string& path, FileAccess access, FileShare share,
                          FileSystem& fs) {
    THugeFile huge;
    huge.file_ = fs.open(path, access, share);
    huge.access_ = access;
    huge.stubSize_ = findStub(*huge.file_);
    if (huge.stubSize_ < 0)
        corruptedHeader(path);
    uint8_t header[PartHeaderSize];
    // The stub search saw the whole header, but the file may have shrunk since.
    if (huge.file_->readAt(header, sizeof header, uint64_t(huge.stubSize_)) != sizeof header)
        corruptedHeader(path);
    huge.partitionSize_ = readLE<int64_t>(header + PartitionSizeOffset);
    bool lastPart = header[NextPartOffset] == 0;
    // capacity() also deducts the stub: a partition size of 380 behind a 100-byte stub leaves 380
    // - 280 - 100 = 0 bytes and is refused.
    if (huge.partitionSize_ < MinPartitionSize || huge.capacity() <= 0 || !lastPart)
        corruptedHeader(path);
    return huge;
}

THugeFile THugeFile::create(const std::string& path, int64_t partitionSize, FileSystem& fs) {
    THugeFile huge;
    huge.file_ = fs.create(path, FileShare::Exclusive);
    huge.access_ = FileAccess::ReadWrite;
    huge.partitionSize_ = partitionSize;
    // Zero filling leaves the next-part name empty, which open() requires. open() still cannot
    // find this header until the container signature stands at stream offset 0.
    uint8_t header[PartHeaderSize] = {};
    std::memcpy(header, PartSignature, SignatureSize);
    writeLE<int64_t>(header + PartitionSizeOffset, partitionSize);
    static_assert(NextPartOffset + NextPartSize + 3 == PartHeaderSize);
    huge.file_->writeAt(header, sizeof header, 0);
    return huge;
}

size_t THugeFile::read(int64_t offset, void* buffer, size_t size) const {
    if (offset < 0 || offset >= capacity())
        return 0;
    // With capacity 100, a read of 20 bytes at offset 90 becomes 10; the check above keeps the
    // difference positive.
    size = size_t(std::min<int64_t>(int64_t(size), capacity() - offset));
    return file_->readAt(buffer, size, uint64_t(stubSize_ + int64_t(PartHeaderSize) + offset));
}

bool THugeFile::write(int64_t offset, const void* buffer, size_t size) {
    if (offset < 0 || offset + int64_t(size) > capacity())
        return false;
    file_->writeAt(buffer, size, uint64_t(stubSize_ + int64_t(PartHeaderSize) + offset));
    return true;
}

void THugeFile::resize(int64_t logicalSize) {
    file_->resize(uint64_t(stubSize_ + int64_t(PartHeaderSize) + logicalSize));
}

int64_t THugeFile::logicalSize() const {
    // A file that ends inside the part header counts as an empty stream.
    return std::max<int64_t>(0, int64_t(file_->size()) - stubSize_ - int64_t(PartHeaderSize));
}

} // namespace korvane::legacy
