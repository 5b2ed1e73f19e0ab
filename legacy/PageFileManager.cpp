/*
 * Moves the container header and the pages between memory and the logical stream. The header has
 * to be in place before any page call, because page offsets, the data size and the range of
 * readable pages are computed from it. Writing enciphers first and then takes the check value, so
 * reading verifies the stored bytes before it deciphers them. Failed page transfers come back as
 * result codes, whereas a bad container header or an unknown encryption type on writing raises an
 * exception.
 */
#include "legacy/PageFileManager.h"

#include "legacy/Crc16.h"
#include "legacy/LegacyError.h"
#include "platform/os/Exception.h"
#include "platform/os/LittleEndian.h"

#include <cstring>
#include <vector>

namespace korvane::legacy {

namespace {

// Bounds that no container ever had; they keep a damaged header from asking for absurd
// buffers.
constexpr int32_t MaxPageSize = 1 << 20;
constexpr int32_t MaxExtentPageCount = 1 << 16;

void storePageHeader(const TPageHeader& header, uint8_t* b) {
    // Clearing the whole header first makes the reserved bytes 11 to 31 go out as zero.
    std::memset(b, 0, TPageHeader::Size);
    writeLE(b, header.NextPageNo);
    writeLE(b + TPageHeader::CRCOffset, header.CRC);
    b[TPageHeader::PageTypeOffset] = header.PageType;
    b[TPageHeader::EncTypeOffset] = header.EncType;
    b[TPageHeader::CrcTypeOffset] = header.CrcType;
}

void loadPageHeader(const uint8_t* b, TPageHeader& header) {
    header.NextPageNo = readLE<int32_t>(b);
    header.CRC = readLE<uint32_t>(b + TPageHeader::CRCOffset);
    header.PageType = b[TPageHeader::PageTypeOffset];
    header.EncType = b[TPageHeader::EncTypeOffset];
    header.CrcType = b[TPageHeader::CrcTypeOffset];
}

// The lower page size bound of 544 leaves at least 544 - 32 = 512 data bytes, so DataSize() cannot
// be negative where it is cast to size_t. The map and directory counts must stay below the total
// because page 0 is taken by the header.
bool plausible(const TSingleFileHeader& h) {
    return h.PageSize >= TPageFileManager::MinPageSize && h.PageSize <= MaxPageSize &&
           h.ExtentPageCount >= 1 && h.ExtentPageCount <= MaxExtentPageCount &&
           h.HDRPageCount == 1 && h.TOTALPageCount >= 1 && h.GAMPageCount >= 0 &&
           h.PFSPageCount >= 0 && h.DIRPageCount >= 0 && h.DIRElementsCount >= 0 &&
           h.GAMPageCount < h.TOTALPageCount && h.PFSPageCount < h.TOTALPageCount &&
           h.DIRPageCount < h.TOTALPageCount;
}

} // namespace

uint32_t pageCheckValue(uint8_t crcType, const uint8_t* data, size_t size) {
    switch (crcType) {
    case 0: {
        uint32_t value = 0;
        // Only whole words count: of 10 bytes, the words at 0 and 4 are combined and the last two
        // bytes are left out. Words 1 and 3 give 2.
        for (size_t at = 0; at + 4 <= size; at += 4)
            value ^= readLE<uint32_t>(data + at);
        return value;
    }
    case 1:
        return crc16Arc(data, size);
    default:
        return 0;
    }
}

TPageFileManager::TPageFileManager(THugeFile file, std::string fileName)
    : file_(std::move(file)), fileName_(std::move(fileName)) {}

void TPageFileManager::LoadHeader() {
    uint8_t bytes[TSingleFileHeader::Size];
    TSingleFileHeader loaded;
    if (file_.read(0, bytes, sizeof bytes) != sizeof bytes || !loaded.Load(bytes) ||
        !plausible(loaded))
        throw ELegacyError(
            "TSingleFileSystem.LoadHeader - Invalid container file, header is corrupted.");
    // Assigned only after all checks pass, so a failed load leaves the previous header untouched.
    header_ = loaded;
}

void TPageFileManager::SaveHeader() {
    if (!Writable())
        return;
    uint8_t bytes[TSingleFileHeader::Size];
    header_.Store(bytes);
    file_.write(0, bytes, sizeof bytes);
}

int TPageFileManager::ReadPage(int32_t pageNo, TPageHeader& header, uint8_t* data, size_t size,
                               const TCipherMachine* key) const {
    // HDRPageCount is 1 in a loaded header, so page 0 is refused here; it has no page header.
    if (pageNo < header_.HDRPageCount || pageNo >= header_.TOTALPageCount ||
        size > size_t(DataSize()))
        return peHeaderRead;
    uint8_t raw[TPageHeader::Size];
    int64_t at = PageOffset(pageNo);
    try {
        if (file_.read(at, raw, sizeof raw) != sizeof raw)
            return peHeaderRead;
        loadPageHeader(raw, header);
        if (size > 0 && file_.read(at + int64_t(TPageHeader::Size), data, size) != size)
            return peDataRead;
    } catch (const EOSError&) {
        return peDataRead;
    }
    // The check runs over the `size` bytes just read, so the caller must ask for the same length
    // that was written. To look at a page without its data, use ReadPageHeader, which does no
    // check.
    if (header.CrcType <= 1 && pageCheckValue(header.CrcType, data, size) != header.CRC)
        return peCheckValue;
    // An enciphered page without a key falls through to the second branch and gives peDecrypt, as
    // does any type above 1. Deciphering happens in place in the caller's buffer.
    if (header.EncType == 1 && key != nullptr)
        key->Decrypt(data, size);
    else if (header.EncType != 0)
        return peDecrypt;
    return 0;
}

int TPageFileManager::ReadPageHeader(int32_t pageNo, TPageHeader& header) const {
    uint8_t raw[TPageHeader::Size];
    try {
        if (pageNo < header_.HDRPageCount || pageNo >= header_.TOTALPageCount ||
            file_.read(PageOffset(pageNo), raw, sizeof raw) != sizeof raw)
            return peHeaderRead;
    } catch (const EOSError&) {
        return peHeaderRead;
    }
    loadPageHeader(raw, header);
    return 0;
}

int TPageFileManager::WritePageHeader(int32_t pageNo, const TPageHeader& header) {
    uint8_t raw[TPageHeader::Size];
    storePageHeader(header, raw);
    try {
        // There is no upper test against TOTALPageCount, so a page can be written before the
        // header counts it; the limit is the capacity of the part.
        if (pageNo < header_.HDRPageCount || !file_.write(PageOffset(pageNo), raw, sizeof raw))
            return peHeaderWrite;
    } catch (const EOSError&) {
        return peHeaderWrite;
    }
    return 0;
}

int TPageFileManager::WritePage(int32_t pageNo, TPageHeader header, const uint8_t* data,
                                size_t size, const TCipherMachine* key) {
    if (pageNo < header_.HDRPageCount || size > size_t(DataSize()))
        return peHeaderWrite;
    // Tested before anything is written, so the exception leaves the page on disk as it was.
    if (header.EncType > 1)
        throw ELegacyError("TPageFileManager.EncodeBuffer - Unknown encryption type");
    if (header.EncType == 1 && key == nullptr)
        return peEncrypt;
    // Enciphering works on a copy, which keeps the caller's data plain for further use.
    std::vector<uint8_t> enciphered;
    const uint8_t* stored = data;
    if (header.EncType == 1) {
        enciphered.assign(data, data + size);
        key->Encrypt(enciphered.data(), size);
        stored = enciphered.data();
    }
    // Taken over the stored form, as ReadPage expects. The header is a by-value parameter, so the
    // caller's own CRC field does not change.
    header.CRC = pageCheckValue(header.CrcType, stored, size);
    uint8_t raw[TPageHeader::Size];
    storePageHeader(header, raw);
    int64_t at = PageOffset(pageNo);
    try {
        if (!file_.write(at, raw, sizeof raw))
            return peHeaderWrite;
    } catch (const EOSError&) {
        return peHeaderWrite;
    }
    // A separate block tells a data failure from a header failure. After peDataWrite the new page
    // header is already stored, so the page must not be assumed unchanged.
    try {
        if (size > 0 && !file_.write(at + int64_t(TPageHeader::Size), stored, size))
            return peDataWrite;
    } catch (const EOSError&) {
        return peDataWrite;
    }
    return 0;
}

} // namespace korvane::legacy
