#include "engine/storage/RollbackJournal.h"

#include "engine/crypto/Checksum.h"
#include "engine/errors/NativeErrors.h"
#include "engine/storage/Page.h"
#include "platform/os/Files.h"
#include "platform/os/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace korvane::engine {
namespace {

constexpr char kMagic[] = "KVROLLBACKJRNL04";
// Written by commits before the journal told what its commit writes: no committed size,
// no added pages.
constexpr char kUnendedMagic[] = "KVROLLBACKJRNL03";
// Written by commits before the journal was kept: no salt either.
constexpr char kUnsaltedMagic[] = "KVROLLBACKJRNL02";
constexpr uint32_t kMagicSize = 16;
constexpr uint32_t kPageSizeOffset = kMagicSize;
constexpr uint32_t kBaseOffset = 20;
constexpr uint32_t kFileSizeOffset = 28;
constexpr uint32_t kPreambleSizeOffset = 36;
constexpr uint32_t kPageCountOffset = 40;
constexpr uint32_t kMarkedHeaderOffset = 44;
constexpr uint32_t kCommittedHeaderOffset = 120;
constexpr uint32_t kCommittedObjectIdOffset = 196;
constexpr uint32_t kSaltOffset = 200;
constexpr uint32_t kCommittedFileSizeOffset = 204;
constexpr uint32_t kAddedCountOffset = 212;
constexpr uint32_t kChecksumOffset = 216;
constexpr uint32_t kHeaderSize = 220;
// The database header keeps its page size in 16 bits.
constexpr uint32_t kLargestPageSize = std::numeric_limits<uint16_t>::max();
// A preamble is a few hundred bytes: a size beyond this is damage, not a preamble.
constexpr uint32_t kLargestPreambleSize = std::numeric_limits<uint16_t>::max();

// Where each layout keeps its checksum (the preamble follows it) and what it holds.
struct HeaderLayout {
    uint32_t checksumAt;
    bool salted;
    bool ended;
};

std::optional<HeaderLayout> headerLayout(const uint8_t* magic) {
    if (std::memcmp(magic, kMagic, kMagicSize) == 0)
        return HeaderLayout{kChecksumOffset, true, true};
    if (std::memcmp(magic, kUnendedMagic, kMagicSize) == 0)
        return HeaderLayout{kSaltOffset + 4, true, false};
    if (std::memcmp(magic, kUnsaltedMagic, kMagicSize) == 0)
        return HeaderLayout{kSaltOffset, false, false};
    return std::nullopt;
}

// Rounds up, so a partial last sector gets its own checksum: 4096 bytes give 8 sectors, 1000 bytes
// give 2.
uint32_t sectorCount(uint32_t pageSize) {
    return (pageSize + RollbackJournal::kSectorSize - 1) / RollbackJournal::kSectorSize;
}

// PageNo, image, sector checksums of the new image.
size_t recordBodySize(uint32_t pageSize) {
    // For 4096-byte pages this is 4 + 4096 + 32 = 4132 bytes. The record's own checksum follows
    // the body and takes 4 more.
    return 4 + pageSize + 4 * sectorCount(pageSize);
}

// PageNo, sector checksums of the image written.
size_t addedBodySize(uint32_t pageSize) {
    return 4 + 4 * sectorCount(pageSize);
}

} // namespace

uint64_t RollbackJournal::save(FileSystem& fs, const std::string& journalPath) const {
    const bool made = !fs.exists(journalPath);
    auto file = made ? fs.create(journalPath, FileShare::Exclusive)
                     : fs.open(journalPath, FileAccess::ReadWrite, FileShare::Exclusive);
    std::vector<uint8_t> head(kHeaderSize + preamble.size());
    std::memcpy(head.data(), kMagic, kMagicSize);
    writeLE<uint32_t>(head.data() + kPageSizeOffset, pageSize);
    writeLE<uint64_t>(head.data() + kBaseOffset, base);
    writeLE<uint64_t>(head.data() + kFileSizeOffset, fileSize);
    writeLE<uint32_t>(head.data() + kPreambleSizeOffset, static_cast<uint32_t>(preamble.size()));
    writeLE<uint32_t>(head.data() + kPageCountOffset, static_cast<uint32_t>(pages.size()));
    std::memcpy(head.data() + kMarkedHeaderOffset, markedHeader.data(), markedHeader.size());
    std::memcpy(head.data() + kCommittedHeaderOffset, committedHeader.data(),
                committedHeader.size());
    std::memcpy(head.data() + kCommittedObjectIdOffset, committedObjectId.data(),
                committedObjectId.size());
    writeLE<uint32_t>(head.data() + kSaltOffset, salt);
    writeLE<uint64_t>(head.data() + kCommittedFileSizeOffset, committedFileSize.value_or(0));
    writeLE<uint32_t>(head.data() + kAddedCountOffset, static_cast<uint32_t>(added.size()));
    std::memcpy(head.data() + kHeaderSize, preamble.data(), preamble.size());
    std::vector<uint8_t> covered(head.begin(), head.begin() + kChecksumOffset);
    covered.insert(covered.end(), preamble.begin(), preamble.end());
    writeLE<uint32_t>(head.data() + kChecksumOffset, pageChecksum(covered.data(), covered.size()));

    const uint32_t sectors = sectorCount(pageSize);
    const size_t body = recordBodySize(pageSize);
    const size_t addedBody = addedBodySize(pageSize);
    std::vector<std::vector<uint8_t>> records;
    records.reserve(pages.size() + added.size());
    for (const PageImage& page : pages) {
        std::vector<uint8_t>& record = records.emplace_back(body + 4);
        writeLE<int32_t>(record.data(), page.pageNo);
        std::memcpy(record.data() + 4, page.image.data(), pageSize);
        for (uint32_t i = 0; i < sectors; ++i)
            writeLE<uint32_t>(record.data() + 4 + pageSize + 4 * size_t{i}, page.newSectors.at(i));
        writeLE<uint32_t>(record.data() + body, pageChecksum(record.data(), body) ^ salt);
    }
    for (const AddedPage& page : added) {
        std::vector<uint8_t>& record = records.emplace_back(addedBody + 4);
        writeLE<int32_t>(record.data(), page.pageNo);
        for (uint32_t i = 0; i < sectors; ++i)
            writeLE<uint32_t>(record.data() + 4 + 4 * size_t{i}, page.sectors.at(i));
        writeLE<uint32_t>(record.data() + addedBody, pageChecksum(record.data(), addedBody) ^ salt);
    }
    std::vector<std::span<const uint8_t>> parts{head};
    parts.insert(parts.end(), records.begin(), records.end());
    // Over what the file holds, in place: a longer, earlier journal's tail past this one's
    // end was zeroed when its commit ended, and keeping the length spares the sync a change
    // of the file's size.
    file->writeRunAt(parts, 0);
    file->sync();
    // The journal protects the database only if its name survives a crash too.
    if (made)
        fs.syncFolder(folderOf(journalPath));
    uint64_t length = 0;
    for (std::span<const uint8_t> part : parts)
        length += part.size();
    return length;
}

void RollbackJournal::invalidate(FileSystem& fs, const std::string& journalPath, uint64_t length,
                                 bool durably) {
    // The page images it held (sites deleted by the commit, pages enciphered under a
    // password since changed) must not outlive it: every byte the commit wrote is zeroed.
    // Zeroed in place, the file keeps its size, so no sync has to record a new one; a
    // journal longer than is worth keeping is cut to nothing.
    auto file = fs.open(journalPath, FileAccess::ReadWrite, FileShare::Exclusive);
    if (length > kLongestKept) {
        file->resize(0);
    } else {
        const std::vector<uint8_t> zeros(length);
        file->writeAt(zeros.data(), zeros.size(), 0);
    }
    if (durably)
        file->sync();
}

std::optional<RollbackJournal> RollbackJournal::load(FileSystem& fs, const std::string& journalPath,
                                                     bool* blank) {
    auto file = fs.open(journalPath, FileAccess::Read, FileShare::Shared);
    uint8_t head[kHeaderSize] = {};
    const size_t got = file->readAt(head, kHeaderSize, 0);
    if (blank)
        *blank = std::all_of(head, head + std::min<size_t>(got, kMagicSize),
                             [](uint8_t b) { return b == 0; });
    if (got < kMagicSize)
        return std::nullopt;
    const std::optional<HeaderLayout> layout = headerLayout(head);
    if (!layout || got < layout->checksumAt + 4)
        return std::nullopt;
    const uint32_t headerSize = layout->checksumAt + 4;
    RollbackJournal journal;
    journal.pageSize = readLE<uint32_t>(head + kPageSizeOffset);
    journal.base = readLE<uint64_t>(head + kBaseOffset);
    journal.fileSize = readLE<uint64_t>(head + kFileSizeOffset);
    uint32_t preambleSize = readLE<uint32_t>(head + kPreambleSizeOffset);
    uint32_t pageCount = readLE<uint32_t>(head + kPageCountOffset);
    const uint32_t addedCount = layout->ended ? readLE<uint32_t>(head + kAddedCountOffset) : 0;
    // A page no larger than its header holds nothing.
    if (journal.pageSize <= kPageHeaderSize || journal.pageSize > kLargestPageSize ||
        preambleSize > kLargestPreambleSize)
        return std::nullopt;
    journal.preamble.resize(preambleSize);
    if (file->readAt(journal.preamble.data(), preambleSize, headerSize) != preambleSize)
        return std::nullopt;
    std::vector<uint8_t> covered(head, head + layout->checksumAt);
    covered.insert(covered.end(), journal.preamble.begin(), journal.preamble.end());
    if (pageChecksum(covered.data(), covered.size()) != readLE<uint32_t>(head + layout->checksumAt))
        return std::nullopt;
    if (layout->salted)
        journal.salt = readLE<uint32_t>(head + kSaltOffset);
    if (const uint64_t size = readLE<uint64_t>(head + kCommittedFileSizeOffset);
        layout->ended && size != 0)
        journal.committedFileSize = size;
    std::memcpy(journal.markedHeader.data(), head + kMarkedHeaderOffset,
                journal.markedHeader.size());
    std::memcpy(journal.committedHeader.data(), head + kCommittedHeaderOffset,
                journal.committedHeader.size());
    std::memcpy(journal.committedObjectId.data(), head + kCommittedObjectIdOffset,
                journal.committedObjectId.size());

    const uint32_t sectors = sectorCount(journal.pageSize);
    uint64_t offset = headerSize + preambleSize;
    // The next record of that body size into record; false when it is missing or its
    // checksum does not match.
    std::vector<uint8_t> record;
    auto nextRecord = [&](size_t body) {
        record.resize(body + 4);
        if (file->readAt(record.data(), record.size(), offset) != record.size() ||
            (pageChecksum(record.data(), body) ^ journal.salt) !=
                readLE<uint32_t>(record.data() + body))
            return false;
        offset += record.size();
        return true;
    };
    for (uint32_t i = 0; i < pageCount; ++i) {
        if (!nextRecord(recordBodySize(journal.pageSize)))
            return std::nullopt;
        const uint8_t* image = record.data() + 4;
        PageImage page{readLE<int32_t>(record.data()),
                       std::vector<uint8_t>(image, image + journal.pageSize),
                       {}};
        for (uint32_t s = 0; s < sectors; ++s)
            page.newSectors.push_back(readLE<uint32_t>(image + journal.pageSize + 4 * size_t{s}));
        // Only pages of the file as it was are saved; another place would be written to
        // far beyond it on rolling back.
        uint64_t pageEnd = journal.base + preambleSize +
                           (static_cast<uint64_t>(page.pageNo) + 1) * journal.pageSize;
        if (page.pageNo < 0 || pageEnd > journal.fileSize)
            return std::nullopt;
        journal.pages.push_back(std::move(page));
    }
    for (uint32_t i = 0; i < addedCount; ++i) {
        if (!nextRecord(addedBodySize(journal.pageSize)))
            return std::nullopt;
        AddedPage page{readLE<int32_t>(record.data()), {}};
        for (uint32_t s = 0; s < sectors; ++s)
            page.sectors.push_back(readLE<uint32_t>(record.data() + 4 + 4 * size_t{s}));
        if (page.pageNo < 0)
            return std::nullopt;
        journal.added.push_back(std::move(page));
    }
    return journal;
}

std::vector<uint32_t> RollbackJournal::sectorChecksums(const uint8_t* image, uint32_t pageSize) {
    std::vector<uint32_t> sums;
    // The last piece may be shorter: a 1000-byte image is summed as 512 and 488 bytes.
    for (uint32_t at = 0; at < pageSize; at += kSectorSize)
        sums.push_back(pageChecksum(image + at, std::min(kSectorSize, pageSize - at)));
    return sums;
}

bool RollbackJournal::belongsTo(FileHandle& database) const {
    const size_t headerSize = markedHeader.size();
    const size_t idAt = preamble.size() - committedObjectId.size();
    if (preamble.size() < headerSize + committedObjectId.size())
        return false;
    std::vector<uint8_t> current(preamble.size());
    if (database.readAt(current.data(), current.size(), base) != current.size())
        return false;
    for (size_t i = 0; i < current.size(); ++i) {
        const uint8_t b = current[i];
        const bool known = b == preamble[i] ||
                           (i < headerSize && (b == markedHeader[i] || b == committedHeader[i])) ||
                           (i >= idAt && b == committedObjectId[i - idAt]);
        if (!known)
            return false;
    }
    const uint64_t firstPage = base + preamble.size();
    std::vector<uint8_t> image(pageSize);
    for (const PageImage& page : pages) {
        const uint64_t at = firstPage + static_cast<uint64_t>(page.pageNo) * pageSize;
        const size_t got = database.readAt(image.data(), pageSize, at);
        if (got == 0)
            continue; // cut off the end of the file by the commit
        std::fill(image.begin() + static_cast<ptrdiff_t>(got), image.end(), 0);
        const std::vector<uint32_t> sums = sectorChecksums(image.data(), pageSize);
        for (size_t s = 0; s < sums.size(); ++s) {
            const size_t from = s * kSectorSize;
            const size_t length = std::min<size_t>(kSectorSize, pageSize - from);
            if (sums[s] != page.newSectors.at(s) &&
                std::memcmp(image.data() + from, page.image.data() + from, length) != 0)
                return false;
        }
    }
    return true;
}

bool RollbackJournal::endedIn(FileHandle& database) const {
    if (!committedFileSize || database.size() != *committedFileSize ||
        preamble.size() < committedHeader.size() + committedObjectId.size())
        return false;
    const size_t idAt = preamble.size() - committedObjectId.size();
    std::vector<uint8_t> expected = preamble;
    std::copy(committedHeader.begin(), committedHeader.end(), expected.begin());
    std::copy(committedObjectId.begin(), committedObjectId.end(),
              expected.begin() + static_cast<ptrdiff_t>(idAt));
    std::vector<uint8_t> current(preamble.size());
    if (database.readAt(current.data(), current.size(), base) != current.size() ||
        current != expected)
        return false;
    const uint64_t firstPage = base + preamble.size();
    std::vector<uint8_t> image(pageSize);
    auto written = [&](int32_t pageNo, const std::vector<uint32_t>& sectors) {
        const uint64_t at = firstPage + static_cast<uint64_t>(pageNo) * pageSize;
        // Cut off the end of the file by the commit: the size said so already.
        if (at >= *committedFileSize)
            return true;
        return database.readAt(image.data(), pageSize, at) == pageSize &&
               sectorChecksums(image.data(), pageSize) == sectors;
    };
    return std::all_of(
               pages.begin(), pages.end(),
               [&](const PageImage& page) { return written(page.pageNo, page.newSectors); }) &&
           std::all_of(added.begin(), added.end(),
                       [&](const AddedPage& page) { return written(page.pageNo, page.sectors); });
}

void RollbackJournal::rollBack(FileHandle& database) const {
    uint64_t firstPage = base + preamble.size();
    for (const PageImage& page : pages)
        database.writeAt(page.image.data(), pageSize,
                         firstPage + static_cast<uint64_t>(page.pageNo) * pageSize);
    database.resize(fileSize);
    database.writeAt(preamble.data(), preamble.size(), base);
    database.sync();
}

std::vector<RollbackJournal::PageImage>
RollbackJournal::originalImages(FileHandle& database, uint64_t firstPageOffset, uint32_t pageSize,
                                const std::vector<int32_t>& pageNos) {
    uint64_t fileSize = database.size();
    std::vector<PageImage> images;
    for (int32_t pageNo : pageNos) {
        uint64_t offset = firstPageOffset + static_cast<uint64_t>(pageNo) * pageSize;
        if (offset + pageSize > fileSize)
            continue;
        PageImage page{pageNo, std::vector<uint8_t>(pageSize), {}};
        if (database.readAt(page.image.data(), pageSize, offset) != pageSize)
            raise<nativeError::PageReadError>(pageNo, 0);
        images.push_back(std::move(page));
    }
    return images;
}

} // namespace korvane::engine
