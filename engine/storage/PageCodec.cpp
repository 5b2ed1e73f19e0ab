#include "engine/storage/PageCodec.h"

#include "engine/crypto/Checksum.h"
#include "engine/errors/NativeErrors.h"
#include "engine/storage/PageHeader.h"

#include <algorithm>

namespace korvane::engine {

PageCodec::PageCodec(TABSCryptoAlgorithm algorithm, std::string_view ansiPassword)
    : cipher_(std::make_unique<PageCipher>(algorithm, ansiPassword)) {}

bool PageCodec::isCoded(PageType type) {
    return type != PageType::PFS && type != PageType::EAM && type != PageType::ActiveSessionList &&
           type != PageType::TableLocks;
}

void PageCodec::toDisk(std::span<Page* const> pages, std::vector<uint8_t>& images) const {
    images.clear();
    if (pages.empty())
        return;
    const uint32_t pageSize = pages.front()->pageSize();
    images.resize(pages.size() * pageSize);
    std::vector<uint8_t*> data;
    for (size_t i = 0; i < pages.size(); ++i) {
        Page& page = *pages[i];
        const bool coded = isCoded(page.pageType());
        if (coded) {
            setPageCrc(page, pageChecksum(page.data(), page.dataSize()));
            setPageCipherType(page, cipher_ ? static_cast<uint8_t>(cipher_->algorithm()) : 0);
        }
        uint8_t* image = images.data() + i * pageSize;
        std::copy_n(page.image(), pageSize, image);
        if (coded)
            data.push_back(image + kPageHeaderSize);
    }
    if (cipher_ && !data.empty() &&
        !cipher_->encipherMany(data.data(), data.size(), pages.front()->dataSize()))
        raise(nativeError::CommitFailed, "Encrypt page error. PageNo: %d", pages.front()->pageNo());
}

void PageCodec::fromDisk(Page& page) const {
    if (!isCoded(page.pageType()))
        return;
    bool deciphered = !cipher_ || cipher_->decipher(page.writableData(), page.dataSize());
    if (!deciphered || pageChecksum(page.data(), page.dataSize()) != pageCrc(page))
        raise<nativeError::PageChecksumFailed>(page.pageNo());
}

bool PageCodec::checksumMatches(const Page& diskImage) const {
    if (!isCoded(diskImage.pageType()))
        return true;
    // Deciphering works in place, so it is done on a copy.
    Page copy = diskImage;
    if (cipher_ && !cipher_->decipher(copy.writableData(), copy.dataSize()))
        return false;
    return pageChecksum(copy.data(), copy.dataSize()) == pageCrc(copy);
}

} // namespace korvane::engine
