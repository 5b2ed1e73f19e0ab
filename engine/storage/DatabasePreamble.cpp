// Reading and writing the preamble of a database file, and the checks of its sizes.
#include "engine/storage/DatabasePreamble.h"

#include "engine/errors/NativeErrors.h"
#include "engine/storage/PageHeader.h"
#include "platform/os/LittleEndian.h"

#include <algorithm>
#include <vector>

namespace korvane::engine {

namespace {

constexpr uint32_t kSignatureScanWindow = 10000;

} // namespace

// The signature is looked for at offset 0 first, where a valid header must follow it;
// then through the file in overlapping windows, for a database appended to other data.
uint64_t DatabasePreamble::findSignature() {
    uint8_t bytes[TABSDBHeader::kSize] = {};
    if (file_.readAt(bytes, sizeof bytes, 0) == sizeof bytes) {
        TABSDBHeader header = TABSDBHeader::read(bytes);
        if (header.hasSignature() && header.headerSize == TABSDBHeader::kSize)
            return 0;
    }
    uint64_t size = file_.size();
    std::vector<uint8_t> window(kSignatureScanWindow);
    for (uint64_t offset = 0; offset < size; offset += kSignatureScanWindow - kSignatureSize) {
        size_t got = file_.readAt(window.data(), window.size(), offset);
        auto end = window.begin() + static_cast<ptrdiff_t>(got);
        auto found = std::search(window.begin(), end, kDatabaseSignature,
                                 kDatabaseSignature + kSignatureSize);
        if (found != end)
            return offset + static_cast<uint64_t>(found - window.begin());
        if (got < window.size())
            break;
    }
    return 0;
}

void DatabasePreamble::read(void* buffer, size_t count, uint64_t offset, const char* part) {
    if (file_.readAt(buffer, count, offset) != count)
        raiseInvalidFormat("the file ends inside its %s", part);
}

void checkPageCounts(const TABSDBHeader& header) {
    if (header.totalPageCount < 0 || header.lastUsedPageNo < -1 ||
        header.lastUsedPageNo >= header.totalPageCount)
        raiseInvalidFormat("header: last used page %d of %d", header.lastUsedPageNo,
                           header.totalPageCount);
}

TABSDBHeader DatabasePreamble::readFirstHeader() {
    uint8_t bytes[TABSDBHeader::kSize] = {};
    const size_t got = file_.readAt(bytes, sizeof bytes, layout_.base);
    const TABSDBHeader header = TABSDBHeader::read(bytes);
    if (!header.hasSignature())
        raise<nativeError::InvalidFileFormat>(header.signatureText().c_str(), kDatabaseSignature);
    if (got != sizeof bytes)
        raiseInvalidFormat("the file ends inside its header");
    return header;
}

TABSCryptoHeader DatabasePreamble::readLayout(const TABSDBHeader& header) {
    // The maps number pages in 32 bits: an EAM page's span of pages must fit them.
    if (header.pageSize <= kPageHeaderSize + 8)
        raiseInvalidFormat("header: page size %d", static_cast<int>(header.pageSize));
    const uint64_t pagesPerEam =
        4ull * (header.pageSize - kPageHeaderSize) * header.pageCountInExtent;
    if (header.pageCountInExtent == 0 || pagesPerEam > INT32_MAX)
        raiseInvalidFormat("header: %d pages in an extent",
                           static_cast<int>(header.pageCountInExtent));
    checkPageCounts(header);
    if (header.headerSize < static_cast<int16_t>(TABSDBHeader::kSize))
        raiseInvalidFormat("header: header size %d", static_cast<int>(header.headerSize));
    layout_.headerSize = static_cast<uint32_t>(header.headerSize);
    layout_.pageSize = header.pageSize;
    uint8_t crypto[TABSCryptoHeader::kSize] = {};
    read(crypto, sizeof crypto, layout_.cryptoHeaderOffset(), "crypto header");
    const TABSCryptoHeader cryptoHeader = TABSCryptoHeader::read(crypto);
    // The crypto header must end exactly where the locked bytes begin.
    if (cryptoHeader.cryptoHeaderSize != static_cast<int16_t>(TABSCryptoHeader::kSize))
        raiseInvalidFormat("crypto header size %d",
                           static_cast<int>(cryptoHeader.cryptoHeaderSize));
    uint8_t locked[2] = {};
    read(locked, sizeof locked, layout_.lockedBytesOffset(), "locked-bytes size");
    int16_t lockedByteSize = readLE<int16_t>(locked);
    // The record holds its size and the lock bytes up to the header's.
    if (lockedByteSize < static_cast<int16_t>(TABSLockedBytes::kHeaderByte + 1))
        raiseInvalidFormat("locked-bytes size %d", static_cast<int>(lockedByteSize));
    layout_.lockedByteSize = static_cast<uint32_t>(lockedByteSize);
    // The rest of the locked bytes and the object identifier are read when used; a file
    // that ends before them lost its beginning all the same.
    if (file_.size() < layout_.pageOffset(0))
        raiseInvalidFormat("the file ends before its first page");
    return cryptoHeader;
}

TABSDBHeader DatabasePreamble::readHeader() {
    uint8_t bytes[TABSDBHeader::kSize] = {};
    read(bytes, sizeof bytes, layout_.base, "header");
    return TABSDBHeader::read(bytes);
}

int32_t DatabasePreamble::readObjectId() {
    uint8_t bytes[4] = {};
    read(bytes, 4, layout_.objectIdOffset(), "object identifier");
    return readLE<int32_t>(bytes);
}

void DatabasePreamble::writeHeader(const TABSDBHeader& header) {
    uint8_t bytes[TABSDBHeader::kSize];
    header.write(bytes);
    file_.writeAt(bytes, sizeof bytes, layout_.base);
}

void DatabasePreamble::writeNew(const TABSDBHeader& header, const TABSCryptoHeader& cryptoHeader) {
    std::vector<uint8_t> preamble(kPreambleSize, 0);
    header.write(preamble.data());
    cryptoHeader.write(preamble.data() + TABSDBHeader::kSize);
    writeLE<int16_t>(preamble.data() + TABSDBHeader::kSize + TABSCryptoHeader::kSize,
                     TABSLockedBytes::kSize);
    file_.writeAt(preamble.data(), preamble.size(), 0);
}

} // namespace korvane::engine
