/*
 * Converts directory entries to and from their 512-byte records, field by field at fixed offsets,
 * so that neither structure padding nor the machine's byte order shapes the stored form. It also
 * gives the current time in the unit of the time fields.
 */
#include "legacy/DirectoryElement.h"

#include "platform/os/LittleEndian.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace korvane::legacy {

namespace {

constexpr size_t NameOffset = 224;

} // namespace

void TDirectoryElement::Load(const uint8_t* b) {
    FirstMapPageNo = readLE<int32_t>(b);
    FileSize = readLE<int64_t>(b + 4);
    CreationTime = readLE<int64_t>(b + 12);
    LastModifiedTime = readLE<int64_t>(b + 20);
    LastAccessTime = readLE<int64_t>(b + 28);
    Attributes = readLE<uint32_t>(b + 36);
    ParentID = readLE<int32_t>(b + 40);
    FileCRC = readLE<uint32_t>(b + 44);
    std::copy_n(b + 48, TPasswordHeader::Size, PasswordHeader.bytes.begin());
    IsFolder = b[220];
    IsDeleted = b[221];
    EncMethod = b[222];
    const char* name = reinterpret_cast<const char*>(b + NameOffset);
    // The bounded length keeps a name without a NUL from being read beyond its field.
    FileName.assign(name, strnlen(name, MaxNameLength));
}

void TDirectoryElement::Store(uint8_t* b) const {
    // Zeroes the reserved bytes and the rest of the name field. As at most 259 of its 260 bytes
    // are copied, the name stays NUL-terminated.
    std::memset(b, 0, Size);
    writeLE(b, FirstMapPageNo);
    writeLE(b + 4, FileSize);
    writeLE(b + 12, CreationTime);
    writeLE(b + 20, LastModifiedTime);
    writeLE(b + 28, LastAccessTime);
    writeLE(b + 36, Attributes);
    writeLE(b + 40, ParentID);
    writeLE(b + 44, FileCRC);
    std::copy(PasswordHeader.bytes.begin(), PasswordHeader.bytes.end(), b + 48);
    b[220] = IsFolder;
    b[221] = IsDeleted;
    b[222] = EncMethod;
    std::memcpy(b + NameOffset, FileName.data(), std::min(FileName.size(), MaxNameLength));
}

int64_t fileTimeNow() {
    using namespace std::chrono;
    constexpr int64_t epochDifference = 116444736000000000; // 1601 to 1970 in ticks
    // Nanoseconds divided by 100 give ticks: one second is 10,000,000.
    auto ticks = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
    return epochDifference + ticks;
}

} // namespace korvane::legacy
