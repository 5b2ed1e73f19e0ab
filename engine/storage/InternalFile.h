#pragma once

#include "engine/storage/Page.h"

#include <cstdint>
#include <vector>

namespace korvane::engine {

// Internal files: chains of pages linked by NextPageNo, all of one page type. The first
// page's data begins with a 10-byte file header:
//   0  1  header length, 10
//   1  4  stored size (int32)
//   5  4  size before compression (int32)
//   9  1  compression algorithm: 0 none, 1 zlib, 2 bzip, 3 ppm
// The content follows: bytes 10.. of the first page's data, then the whole data area of
// each further page. The chain has ceil((stored size + 10) / page data size) pages.
constexpr uint32_t kInternalFileHeaderSize = 10;
constexpr uint32_t kInternalFileStoredSizeAt = 1;
constexpr uint32_t kInternalFilePlainSizeAt = 5;
constexpr uint32_t kInternalFileCompressionAt = 9;

enum class TABSCompressionAlgorithm : uint8_t { None = 0, ZLIB = 1, BZIP = 2, PPM = 3 };

// Number of pages a file of that stored size occupies.
uint32_t internalFilePageCount(uint32_t storedSize, uint32_t pageDataSize);

// A transacted internal file: its pages go through the session and the page cache and are
// written at commit.
class TABSInternalDBTransactedAccessFile {
public:
    TABSInternalDBTransactedAccessFile(PageStore& store, int32_t firstPageNo, PageType type)
        : store_(store), firstPageNo_(firstPageNo), type_(type) {}

    // A new empty file; returns its first page number.
    static int32_t Create(PageStore& store, PageType type, int32_t objectId,
                          TABSCompressionAlgorithm compression = TABSCompressionAlgorithm::None);

    int32_t firstPageNo() const { return firstPageNo_; }
    // The stored bytes, as they are (still compressed for a compressed file).
    std::vector<uint8_t> Read();
    // Replaces the content; pages beyond the new end are freed.
    void Write(const std::vector<uint8_t>& content);
    // Compressed files: the content deflated as one zlib stream at level 1, and back.
    std::vector<uint8_t> ReadDecompressed();
    void WriteCompressed(const std::vector<uint8_t>& content);
    // The page numbers of the chain, first to last.
    std::vector<int32_t> PageNumbers();
    // Frees every page of the file.
    void Delete();

private:
    void store(const std::vector<uint8_t>& content, int32_t sizeBeforeCompression);

    PageStore& store_;
    int32_t firstPageNo_;
    PageType type_;
};

// A direct-access internal file: a chain of fixed length made at creation, unencrypted,
// used only for its file positions as lock areas.
class TABSInternalDBDirectAccessFile {
public:
    // Allocates the chain for size content bytes; returns its first page number.
    static int32_t Create(PageStore& store, PageType type, int32_t objectId, int32_t size);
};

} // namespace korvane::engine
