#include "engine/storage/PageCodec.h"

#include "engine/crypto/Checksum.h"
#include "engine/errors/StorageErrors.h"
#include "engine/storage/PageHeader.h"

namespace korvane::engine {

PageCodec::PageCodec(TABSCryptoAlgorithm algorithm, std::string_view ansiPassword)
    : cipher_(std::make_unique<PageCipher>(algorithm, ansiPassword)) {}

bool PageCodec::isCoded(PageType type) {
    return type != PageType::PFS && type != PageType::EAM && type != PageType::ActiveSessionList &&
           type != PageType::TableLocks;
}

std::vector<std::vector<uint8_t>> PageCodec::toDisk(const std::vector<Page*>& pages) const {
    std::vector<std::vector<uint8_t>> images;
    // Room for all of them first: the data pointers taken below must stay valid.
    images.reserve(pages.size());
    std::vector<uint8_t*> data;
    for (Page* page : pages) {
        const bool coded = isCoded(page->pageType());
        if (coded) {
            setPageCrc(*page, pageChecksum(page->data(), page->dataSize()));
            setPageCipherType(*page, cipher_ ? static_cast<uint8_t>(cipher_->algorithm()) : 0);
        }
        images.emplace_back(page->image(), page->image() + page->pageSize());
        if (coded)
            data.push_back(images.back().data() + kPageHeaderSize);
    }
    // Every page of a file has one size, so all data areas have one size too.
    if (cipher_ && !data.empty() &&
        !cipher_->encipherMany(data.data(), data.size(), pages.front()->dataSize()))
        raise(nativeError::CommitFailed, "Encrypt page error. PageNo: %d", pages.front()->pageNo());
    return images;
}

void PageCodec::fromDisk(Page& page) const {
    if (!isCoded(page.pageType()))
        return;
    bool deciphered = !cipher_ || cipher_->decipher(page.writableData(), page.dataSize());
    if (!deciphered || pageChecksum(page.data(), page.dataSize()) != pageCrc(page))
        raise(nativeError::PageChecksumFailed, "Decrypt page error. Check CRC failed. PageNo: %d",
              page.pageNo());
}

bool PageCodec::checksumMatches(const Page& diskImage) const {
    if (!isCoded(diskImage.pageType()))
        return true;
    Page copy = diskImage;
    if (cipher_ && !cipher_->decipher(copy.writableData(), copy.dataSize()))
        return false;
    return pageChecksum(copy.data(), copy.dataSize()) == pageCrc(copy);
}

} // namespace korvane::engine
