#include "legacy/SingleFileHeader.h"

#include "platform/os/LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace korvane::legacy {

namespace {

constexpr char Signature[] = "KVSFSSGN";
constexpr size_t CheckedFrom = 12;

uint32_t checkValue(const uint8_t* bytes) {
    uint32_t value = 0;
    for (size_t at = CheckedFrom; at < TSingleFileHeader::Size; at += 4)
        value ^= readLE<uint32_t>(bytes + at);
    return value;
}

} // namespace

bool TSingleFileHeader::Load(const uint8_t* b) {
    if (std::memcmp(b, Signature, 8) != 0 || readLE<uint32_t>(b + 8) != checkValue(b))
        return false;
    Version = readLE<float>(b + 12);
    PageSize = readLE<int32_t>(b + 16);
    ExtentPageCount = readLE<int32_t>(b + 20);
    HDRPageCount = readLE<int32_t>(b + 24);
    GAMPageCount = readLE<int32_t>(b + 28);
    PFSPageCount = readLE<int32_t>(b + 32);
    DIRPageCount = readLE<int32_t>(b + 36);
    DIRFirstPageNo = readLE<int32_t>(b + 40);
    DIRElementsCount = readLE<int32_t>(b + 44);
    TOTALPageCount = readLE<int32_t>(b + 48);
    std::copy_n(b + 52, TPasswordHeader::Size, PasswordHeader.bytes.begin());
    EncMethod = b[224];
    CompressionLevel = b[225];
    return true;
}

void TSingleFileHeader::Store(uint8_t* b) const {
    std::memset(b, 0, Size);
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): the file holds the 8 bytes alone
    std::memcpy(b, Signature, 8);
    writeLE(b + 12, Version);
    writeLE(b + 16, PageSize);
    writeLE(b + 20, ExtentPageCount);
    writeLE(b + 24, HDRPageCount);
    writeLE(b + 28, GAMPageCount);
    writeLE(b + 32, PFSPageCount);
    writeLE(b + 36, DIRPageCount);
    writeLE(b + 40, DIRFirstPageNo);
    writeLE(b + 44, DIRElementsCount);
    writeLE(b + 48, TOTALPageCount);
    std::copy(PasswordHeader.bytes.begin(), PasswordHeader.bytes.end(), b + 52);
    b[224] = EncMethod;
    b[225] = CompressionLevel;
    writeLE(b + 8, checkValue(b));
}

} // namespace korvane::legacy
