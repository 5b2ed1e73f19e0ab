#pragma once

#include "engine/crypto/PageCipher.h"
#include "engine/storage/Page.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace korvane::engine {

// Turns a plain page into its disk image and back: the checksum of the plain data goes
// into CRC32, and in an encrypted file the data is enciphered. The 40-byte header always
// stays plain. Map pages (PFS, EAM) and the direct-access lock areas are never coded.
class PageCodec {
public:
    // A plain file's codec: checksums only.
    PageCodec() = default;
    // An encrypted file's codec.
    PageCodec(TABSCryptoAlgorithm algorithm, std::string_view ansiPassword);
    static bool isCoded(PageType type);
    const PageCipher* cipher() const { return cipher_.get(); }

    // Sets CRC32 and Cipherype of each coded page in place and puts the images to write into
    // images, one page after another in the pages' order (its earlier contents go); the
    // coded ones are enciphered several at a time. The pages must be of one size.
    void toDisk(std::span<Page* const> pages, std::vector<uint8_t>& images) const;
    // Deciphers a coded page read from disk in place and checks its checksum
    // (native error 30446 on mismatch).
    void fromDisk(Page& page) const;
    // Whether a coded page's data, deciphered, matches its checksum.
    bool checksumMatches(const Page& diskImage) const;

private:
    std::unique_ptr<PageCipher> cipher_;
};

} // namespace korvane::engine
