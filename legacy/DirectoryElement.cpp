/*
 * Converts a directory entry between its fields in memory and its 512 bytes on disk. Load and
 * Store go through the same offsets in little-endian order, so neither the compiler's padding nor
 * the machine's byte order affects the format. A field that is added or moved must change in both.
 */
#include "legacy/DirectoryElement.h"

#include "platform/os/LittleEndian.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace korvane::legacy {

namespace {

// Where the fields lie in an entry (the layout in DirectoryElement.h); FirstMapPageNo is at 0.
constexpr size_t FileSizeOffset = 4;
constexpr size_t CreationTimeOffset = 12;
constexpr size_t LastModifiedTimeOffset = 20;
constexpr size_t LastAccessTimeOffset = 28;
constexpr size_t AttributesOffset = 36;
constexpr size_t ParentIDOffset = 40;
constexpr size_t FileCRCOffset = 44;
constexpr size_t PasswordHeaderOffset = 48;
constexpr size_t IsFolderOffset = 220;
constexpr size_t IsDeletedOffset = 221;
constexpr size_t EncMethodOffset = 222;
constexpr size_t NameOffset = 224;

} // namespace

// Takes the bytes as they are, without judging them; the check of FileSize is made by
// TDIRManager::Load.
void TDirectoryElement::Load(const uint8_t* b) {
    FirstMapPageNo = readLE<int32_t>(b);
    FileSize = readLE<int64_t>(b + FileSizeOffset);
    CreationTime = readLE<int64_t>(b + CreationTimeOffset);
    LastModifiedTime = readLE<int64_t>(b + LastModifiedTimeOffset);
    LastAccessTime = readLE<int64_t>(b + LastAccessTimeOffset);
    Attributes = readLE<uint32_t>(b + AttributesOffset);
    ParentID = readLE<int32_t>(b + ParentIDOffset);
    FileCRC = readLE<uint32_t>(b + FileCRCOffset);
    std::copy_n(b + PasswordHeaderOffset, TPasswordHeader::Size, PasswordHeader.bytes.begin());
    IsFolder = b[IsFolderOffset];
    IsDeleted = b[IsDeletedOffset];
    EncMethod = b[EncMethodOffset];
    const char* name = reinterpret_cast<const char*>(b + NameOffset);
    // The length is bounded because a damaged entry may have no NUL; the name then ends after 259
    // bytes.
    FileName.assign(name, strnlen(name, MaxNameLength));
}

void TDirectoryElement::Store(uint8_t* b) const {
    // Clears the reserved bytes and the rest of the name field, so that nothing from the buffer's
    // earlier use reaches the disk. The buffer must have room for all 512 bytes.
    std::memset(b, 0, Size);
    writeLE(b, FirstMapPageNo);
    writeLE(b + FileSizeOffset, FileSize);
    writeLE(b + CreationTimeOffset, CreationTime);
    writeLE(b + LastModifiedTimeOffset, LastModifiedTime);
    writeLE(b + LastAccessTimeOffset, LastAccessTime);
    writeLE(b + AttributesOffset, Attributes);
    writeLE(b + ParentIDOffset, ParentID);
    writeLE(b + FileCRCOffset, FileCRC);
    std::copy(PasswordHeader.bytes.begin(), PasswordHeader.bytes.end(), b + PasswordHeaderOffset);
    b[IsFolderOffset] = IsFolder;
    b[IsDeletedOffset] = IsDeleted;
    b[EncMethodOffset] = EncMethod;
    // A longer name is cut: of 300 bytes, 259 are stored. The 260th byte of the field stays zero
    // and ends the name.
    std::memcpy(b + NameOffset, FileName.data(), std::min(FileName.size(), MaxNameLength));
}

int64_t fileTimeNow() {
    using namespace std::chrono;
    constexpr int64_t epochDifference = 116444736000000000; // 1601 to 1970 in ticks
    constexpr int64_t nanosecondsPerTick = 100;
    // One second after the start of 1970 is 10000000 ticks, which gives 116444736010000000.
    auto ticks = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() /
                 nanosecondsPerTick;
    return epochDifference + ticks;
}

} // namespace korvane::legacy
