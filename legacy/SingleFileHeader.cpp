/*
 * Converts the container header between its 256-byte little-endian form and the fields of
 * TSingleFileHeader. Load and Store share one table of offsets, so a changed offset takes effect
 * in both directions. Load compares the stored check value with checkValue before it takes over
 * any field, and Store computes that value after all the other bytes are in place.
 */
#include "legacy/SingleFileHeader.h"

#include "platform/os/LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace korvane::legacy {

namespace {

constexpr char Signature[] = "KVSFSSGN";
constexpr size_t SignatureSize = 8;
constexpr size_t CheckedFrom = 12;

// Where the fields lie in the header (the layout in SingleFileHeader.h).
constexpr size_t CRCOffset = 8;
constexpr size_t VersionOffset = 12;
constexpr size_t PageSizeOffset = 16;
constexpr size_t ExtentPageCountOffset = 20;
constexpr size_t HDRPageCountOffset = 24;
constexpr size_t GAMPageCountOffset = 28;
constexpr size_t PFSPageCountOffset = 32;
constexpr size_t DIRPageCountOffset = 36;
constexpr size_t DIRFirstPageNoOffset = 40;
constexpr size_t DIRElementsCountOffset = 44;
constexpr size_t TOTALPageCountOffset = 48;
constexpr size_t PasswordHeaderOffset = 52;
constexpr size_t EncMethodOffset = 224;
constexpr size_t CompressionLevelOffset = 225;

// Starts behind the signature and the check value itself, so storing the result does not change
// it. The last word read is at 252. Words 5 and 3 alone, with the rest zero, would give 6.
uint32_t checkValue(const uint8_t* bytes) {
    uint32_t value = 0;
    for (size_t at = CheckedFrom; at < TSingleFileHeader::Size; at += 4)
        value ^= readLE<uint32_t>(bytes + at);
    return value;
}

} // namespace

// Needs 256 readable bytes. On false the fields keep their former values, as both tests come
// before the first assignment.
bool TSingleFileHeader::Load(const uint8_t* b) {
    if (std::memcmp(b, Signature, SignatureSize) != 0 ||
        readLE<uint32_t>(b + CRCOffset) != checkValue(b))
        return false;
    Version = readLE<float>(b + VersionOffset);
    PageSize = readLE<int32_t>(b + PageSizeOffset);
    ExtentPageCount = readLE<int32_t>(b + ExtentPageCountOffset);
    HDRPageCount = readLE<int32_t>(b + HDRPageCountOffset);
    GAMPageCount = readLE<int32_t>(b + GAMPageCountOffset);
    PFSPageCount = readLE<int32_t>(b + PFSPageCountOffset);
    DIRPageCount = readLE<int32_t>(b + DIRPageCountOffset);
    DIRFirstPageNo = readLE<int32_t>(b + DIRFirstPageNoOffset);
    DIRElementsCount = readLE<int32_t>(b + DIRElementsCountOffset);
    TOTALPageCount = readLE<int32_t>(b + TOTALPageCountOffset);
    std::copy_n(b + PasswordHeaderOffset, TPasswordHeader::Size, PasswordHeader.bytes.begin());
    EncMethod = b[EncMethodOffset];
    CompressionLevel = b[CompressionLevelOffset];
    return true;
}

void TSingleFileHeader::Store(uint8_t* b) const {
    // Clears the reserved bytes too, which the check value covers; whatever a loaded header had
    // there is not carried over.
    std::memset(b, 0, Size);
    // NOLINTNEXTLINE(bugprone-not-null-terminated-result): the file holds the 8 bytes alone
    std::memcpy(b, Signature, SignatureSize);
    writeLE(b + VersionOffset, Version);
    writeLE(b + PageSizeOffset, PageSize);
    writeLE(b + ExtentPageCountOffset, ExtentPageCount);
    writeLE(b + HDRPageCountOffset, HDRPageCount);
    writeLE(b + GAMPageCountOffset, GAMPageCount);
    writeLE(b + PFSPageCountOffset, PFSPageCount);
    writeLE(b + DIRPageCountOffset, DIRPageCount);
    writeLE(b + DIRFirstPageNoOffset, DIRFirstPageNo);
    writeLE(b + DIRElementsCountOffset, DIRElementsCount);
    writeLE(b + TOTALPageCountOffset, TOTALPageCount);
    std::copy(PasswordHeader.bytes.begin(), PasswordHeader.bytes.end(), b + PasswordHeaderOffset);
    b[EncMethodOffset] = EncMethod;
    b[CompressionLevelOffset] = CompressionLevel;
    // Must stay last: a field written after this would make Load reject the header.
    writeLE(b + CRCOffset, checkValue(b));
}

} // namespace korvane::legacy
