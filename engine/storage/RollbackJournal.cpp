#include "engine/storage/RollbackJournal.h"

#include "engine/crypto/Checksum.h"
#include "engine/storage/StorageErrors.h"
#include "platform/os/LittleEndian.h"

#include <cstring>

namespace korvane::engine {
namespace {

constexpr char kMagic[] = "KVROLLBACKJOURNL";
constexpr uint32_t kHeaderSize = 48;

uint32_t recordChecksum(int32_t pageNo, const std::vector<uint8_t>& image) {
    std::vector<uint8_t> bytes(4 + image.size());
    writeLE<int32_t>(bytes.data(), pageNo);
    std::memcpy(bytes.data() + 4, image.data(), image.size());
    return pageChecksum(bytes.data(), bytes.size());
}

} // namespace

void RollbackJournal::save(DiskFileSystem& fs, const std::string& journalPath) const {
    auto file = fs.create(journalPath, FileShare::Exclusive);
    std::vector<uint8_t> head(kHeaderSize + preamble.size());
    std::memcpy(head.data(), kMagic, 16);
    writeLE<uint32_t>(head.data() + 16, pageSize);
    writeLE<uint64_t>(head.data() + 20, base);
    writeLE<uint64_t>(head.data() + 28, fileSize);
    writeLE<uint32_t>(head.data() + 36, static_cast<uint32_t>(preamble.size()));
    writeLE<uint32_t>(head.data() + 40, static_cast<uint32_t>(pages.size()));
    std::memcpy(head.data() + kHeaderSize, preamble.data(), preamble.size());
    std::vector<uint8_t> covered(head.begin(), head.begin() + 44);
    covered.insert(covered.end(), preamble.begin(), preamble.end());
    writeLE<uint32_t>(head.data() + 44, pageChecksum(covered.data(), covered.size()));
    file->writeAt(head.data(), head.size(), 0);

    uint64_t offset = head.size();
    std::vector<uint8_t> record(8 + pageSize);
    for (const PageImage& page : pages) {
        writeLE<int32_t>(record.data(), page.pageNo);
        std::memcpy(record.data() + 4, page.image.data(), pageSize);
        writeLE<uint32_t>(record.data() + 4 + pageSize, recordChecksum(page.pageNo, page.image));
        file->writeAt(record.data(), record.size(), offset);
        offset += record.size();
    }
    file->sync();
}

std::optional<RollbackJournal> RollbackJournal::load(DiskFileSystem& fs,
                                                     const std::string& journalPath) {
    auto file = fs.open(journalPath, FileAccess::Read, FileShare::Shared);
    uint8_t head[kHeaderSize];
    if (file->readAt(head, kHeaderSize, 0) != kHeaderSize || std::memcmp(head, kMagic, 16) != 0)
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
    if (file->readAt(journal.preamble.data(), preambleSize, kHeaderSize) != preambleSize)
        return std::nullopt;
    std::vector<uint8_t> covered(head, head + 44);
    covered.insert(covered.end(), journal.preamble.begin(), journal.preamble.end());
    if (pageChecksum(covered.data(), covered.size()) != readLE<uint32_t>(head + 44))
        return std::nullopt;

    uint64_t offset = kHeaderSize + preambleSize;
    std::vector<uint8_t> record(8 + journal.pageSize);
    for (uint32_t i = 0; i < pageCount; ++i) {
        if (file->readAt(record.data(), record.size(), offset) != record.size())
            return std::nullopt;
        PageImage page{readLE<int32_t>(record.data()),
                       std::vector<uint8_t>(record.begin() + 4, record.end() - 4)};
        if (recordChecksum(page.pageNo, page.image) !=
            readLE<uint32_t>(record.data() + 4 + journal.pageSize))
            return std::nullopt;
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
        PageImage page{pageNo, std::vector<uint8_t>(pageSize)};
        if (database.readAt(page.image.data(), pageSize, offset) != pageSize)
            raise(nativeError::PageReadError,
                  "Error reading database file page. Page No: %d, type %d", pageNo, 0);
        images.push_back(std::move(page));
    }
    return images;
}

} // namespace korvane::engine
