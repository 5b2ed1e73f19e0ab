#include "engine/storage/RollbackJournal.h"

#include "engine/crypto/Checksum.h"
#include "engine/errors/StorageErrors.h"
#include "platform/os/LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace korvane::engine {
namespace {

constexpr char kMagic[] = "KVROLLBACKJRNL03";
// Written by commits before the journal was kept: no salt.
constexpr char kUnsaltedMagic[] = "KVROLLBACKJRNL02";
constexpr uint32_t kMarkedHeaderOffset = 44;
constexpr uint32_t kCommittedHeaderOffset = 120;
constexpr uint32_t kCommittedObjectIdOffset = 196;
constexpr uint32_t kSaltOffset = 200;
constexpr uint32_t kChecksumOffset = 204;
constexpr uint32_t kHeaderSize = 208;
constexpr uint32_t kUnsaltedChecksumOffset = 200;
constexpr uint32_t kUnsaltedHeaderSize = 204;

uint32_t sectorCount(uint32_t pageSize) {
    return (pageSize + RollbackJournal::kSectorSize - 1) / RollbackJournal::kSectorSize;
}

// PageNo, image, sector checksums of the new image.
size_t recordBodySize(uint32_t pageSize) {
    return 4 + pageSize + 4 * sectorCount(pageSize);
}

} // namespace

uint64_t RollbackJournal::save(DiskFileSystem& fs, const std::string& journalPath) const {
    const bool made = !fs.exists(journalPath);
    auto file = made ? fs.create(journalPath, FileShare::Exclusive)
                     : fs.open(journalPath, FileAccess::ReadWrite, FileShare::Exclusive);
    std::vector<uint8_t> head(kHeaderSize + preamble.size());
    std::memcpy(head.data(), kMagic, 16);
    writeLE<uint32_t>(head.data() + 16, pageSize);
    writeLE<uint64_t>(head.data() + 20, base);
    writeLE<uint64_t>(head.data() + 28, fileSize);
    writeLE<uint32_t>(head.data() + 36, static_cast<uint32_t>(preamble.size()));
    writeLE<uint32_t>(head.data() + 40, static_cast<uint32_t>(pages.size()));
    std::memcpy(head.data() + kMarkedHeaderOffset, markedHeader.data(), markedHeader.size());
    std::memcpy(head.data() + kCommittedHeaderOffset, committedHeader.data(),
                committedHeader.size());
    std::memcpy(head.data() + kCommittedObjectIdOffset, committedObjectId.data(),
                committedObjectId.size());
    writeLE<uint32_t>(head.data() + kSaltOffset, salt);
    std::memcpy(head.data() + kHeaderSize, preamble.data(), preamble.size());
    std::vector<uint8_t> covered(head.begin(), head.begin() + kChecksumOffset);
    covered.insert(covered.end(), preamble.begin(), preamble.end());
    writeLE<uint32_t>(head.data() + kChecksumOffset, pageChecksum(covered.data(), covered.size()));

    const size_t body = recordBodySize(pageSize);
    std::vector<std::vector<uint8_t>> records;
    records.reserve(pages.size());
    for (const PageImage& page : pages) {
        std::vector<uint8_t>& record = records.emplace_back(body + 4);
        writeLE<int32_t>(record.data(), page.pageNo);
        std::memcpy(record.data() + 4, page.image.data(), pageSize);
        for (uint32_t i = 0; i < sectorCount(pageSize); ++i)
            writeLE<uint32_t>(record.data() + 4 + pageSize + 4 * i, page.newSectors.at(i));
        writeLE<uint32_t>(record.data() + body, pageChecksum(record.data(), body) ^ salt);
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
        fs.syncFolderOf(journalPath);
    return head.size() + records.size() * (body + 4);
}

void RollbackJournal::invalidate(DiskFileSystem& fs, const std::string& journalPath,
                                 uint64_t length) {
    // The page images it held (sites deleted by the commit, pages enciphered under a
    // password since changed) must not outlive it: every byte the commit wrote is zeroed.
    // Zeroed in place, the file keeps its size, so neither this sync nor the next commit's
    // has to record a new one; a journal longer than is worth keeping is cut to nothing.
    auto file = fs.open(journalPath, FileAccess::ReadWrite, FileShare::Exclusive);
    if (length > kLongestKept) {
        file->resize(0);
    } else {
        const std::vector<uint8_t> zeros(length);
        file->writeAt(zeros.data(), zeros.size(), 0);
    }
    file->sync();
}

bool RollbackJournal::isBlank(DiskFileSystem& fs, const std::string& journalPath) {
    auto file = fs.open(journalPath, FileAccess::Read, FileShare::Shared);
    uint8_t magic[16] = {};
    const size_t got = file->readAt(magic, sizeof magic, 0);
    return std::all_of(magic, magic + got, [](uint8_t b) { return b == 0; });
}

std::optional<RollbackJournal> RollbackJournal::load(DiskFileSystem& fs,
                                                     const std::string& journalPath) {
    auto file = fs.open(journalPath, FileAccess::Read, FileShare::Shared);
    uint8_t head[kHeaderSize];
    if (file->readAt(head, kUnsaltedHeaderSize, 0) != kUnsaltedHeaderSize)
        return std::nullopt;
    const bool salted = std::memcmp(head, kMagic, 16) == 0;
    if (!salted && std::memcmp(head, kUnsaltedMagic, 16) != 0)
        return std::nullopt;
    const uint32_t headerSize = salted ? kHeaderSize : kUnsaltedHeaderSize;
    const uint32_t checksumAt = salted ? kChecksumOffset : kUnsaltedChecksumOffset;
    if (salted && file->readAt(head + kUnsaltedHeaderSize, kHeaderSize - kUnsaltedHeaderSize,
                               kUnsaltedHeaderSize) != kHeaderSize - kUnsaltedHeaderSize)
        return std::nullopt;
    RollbackJournal journal;
    journal.pageSize = readLE<uint32_t>(head + 16);
    journal.base = readLE<uint64_t>(head + 20);
    journal.fileSize = readLE<uint64_t>(head + 28);
    uint32_t preambleSize = readLE<uint32_t>(head + 36);
    uint32_t pageCount = readLE<uint32_t>(head + 40);
    if (journal.pageSize <= 40 || journal.pageSize > 65535 || preambleSize > 65535)
        return std::nullopt;
    journal.preamble.resize(preambleSize);
    if (file->readAt(journal.preamble.data(), preambleSize, headerSize) != preambleSize)
        return std::nullopt;
    std::vector<uint8_t> covered(head, head + checksumAt);
    covered.insert(covered.end(), journal.preamble.begin(), journal.preamble.end());
    if (pageChecksum(covered.data(), covered.size()) != readLE<uint32_t>(head + checksumAt))
        return std::nullopt;
    if (salted)
        journal.salt = readLE<uint32_t>(head + kSaltOffset);
    std::memcpy(journal.markedHeader.data(), head + kMarkedHeaderOffset,
                journal.markedHeader.size());
    std::memcpy(journal.committedHeader.data(), head + kCommittedHeaderOffset,
                journal.committedHeader.size());
    std::memcpy(journal.committedObjectId.data(), head + kCommittedObjectIdOffset,
                journal.committedObjectId.size());

    uint64_t offset = headerSize + preambleSize;
    const size_t body = recordBodySize(journal.pageSize);
    std::vector<uint8_t> record(body + 4);
    for (uint32_t i = 0; i < pageCount; ++i) {
        if (file->readAt(record.data(), record.size(), offset) != record.size() ||
            (pageChecksum(record.data(), body) ^ journal.salt) !=
                readLE<uint32_t>(record.data() + body))
            return std::nullopt;
        const uint8_t* image = record.data() + 4;
        PageImage page{readLE<int32_t>(record.data()),
                       std::vector<uint8_t>(image, image + journal.pageSize),
                       {}};
        for (uint32_t s = 0; s < sectorCount(journal.pageSize); ++s)
            page.newSectors.push_back(readLE<uint32_t>(image + journal.pageSize + 4 * s));
        // Only pages of the file as it was are saved; another place would be written to
        // far beyond it on rolling back.
        uint64_t pageEnd = journal.base + preambleSize +
                           (static_cast<uint64_t>(page.pageNo) + 1) * journal.pageSize;
        if (page.pageNo < 0 || pageEnd > journal.fileSize)
            return std::nullopt;
        journal.pages.push_back(std::move(page));
        offset += record.size();
    }
    return journal;
}

std::vector<uint32_t> RollbackJournal::sectorChecksums(const uint8_t* image, uint32_t pageSize) {
    std::vector<uint32_t> sums;
    for (uint32_t at = 0; at < pageSize; at += kSectorSize)
        sums.push_back(pageChecksum(image + at, std::min(kSectorSize, pageSize - at)));
    return sums;
}

bool RollbackJournal::belongsTo(DiskFile& database) const {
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

void RollbackJournal::rollBack(DiskFile& database) const {
    uint64_t firstPage = base + preamble.size();
    for (const PageImage& page : pages)
        database.writeAt(page.image.data(), pageSize,
                         firstPage + static_cast<uint64_t>(page.pageNo) * pageSize);
    database.resize(fileSize);
    database.writeAt(preamble.data(), preamble.size(), base);
    database.sync();
}

std::vector<RollbackJournal::PageImage>
RollbackJournal::originalImages(DiskFile& database, uint64_t firstPageOffset, uint32_t pageSize,
                                const std::vector<int32_t>& pageNos) {
    uint64_t fileSize = database.size();
    std::vector<PageImage> images;
    for (int32_t pageNo : pageNos) {
        uint64_t offset = firstPageOffset + static_cast<uint64_t>(pageNo) * pageSize;
        if (offset + pageSize > fileSize)
            continue;
        PageImage page{pageNo, std::vector<uint8_t>(pageSize), {}};
        if (database.readAt(page.image.data(), pageSize, offset) != pageSize)
            raise(nativeError::PageReadError,
                  "Error reading database file page. Page No: %d, type %d", pageNo, 0);
        images.push_back(std::move(page));
    }
    return images;
}

} // namespace korvane::engine
