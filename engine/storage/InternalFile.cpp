/*
 * Stores a run of bytes in a chain of linked pages, with a small header at the start of the first
 * page's data and content filling the rest. Write and WriteCompressed both end in store, which
 * fits the chain to the new length; ReadDecompressed builds on Read and unpacks according to the
 * compression byte in the header. That byte is set when the file is created and kept by later
 * writes. Links are followed through nextInChain, which refuses circles, except in store, which
 * has the whole chain checked first.
 */
#include "engine/storage/InternalFile.h"

#include "engine/errors/NativeErrors.h"
#include "platform/os/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <zlib.h>

namespace korvane::engine {
namespace {

// The page must be one the caller may change, from addPage or editPage. For content that is not
// compressed both sizes are the same.
void writeFileHeader(Page& first, int32_t storedSize, int32_t sizeBeforeCompression,
                     TABSCompressionAlgorithm compression) {
    uint8_t* data = first.writableData();
    // Read compares this byte with the same constant to recognise a damaged header.
    data[0] = kInternalFileHeaderSize;
    writeLE<int32_t>(data + kInternalFileStoredSizeAt, storedSize);
    writeLE<int32_t>(data + kInternalFilePlainSizeAt, sizeBeforeCompression);
    data[kInternalFileCompressionAt] = static_cast<uint8_t>(compression);
    first.markDirty();
}

// Allocates a chain of count pages linked in order; returns the first page number.
int32_t createChain(PageStore& store, PageType type, int32_t objectId, uint32_t count) {
    PagePtr first = store.addPage(type, objectId);
    PagePtr previous = first;
    // Starts at 1 because the first page already exists, so a count of 0 still yields one page.
    for (uint32_t i = 1; i < count; ++i) {
        PagePtr page = store.addPage(type, objectId);
        previous->setNextPageNo(page->pageNo());
        previous->markDirty();
        previous = page;
    }
    return first->pageNo();
}

// zlib's deflate does not shrink data by more than this; a larger claimed size is damage
// and would only make a huge allocation.
constexpr uint64_t kMaxDeflateRatio = 1032;

// The next page of a chain that must not come back to a page it has passed.
int32_t nextInChain(const Page& page, std::set<int32_t>& passed) {
    // Callers put the first page number into passed beforehand; otherwise a link back to the start
    // would go unnoticed for one round.
    int32_t next = page.nextPageNo();
    if (next != -1 && !passed.insert(next).second)
        raiseCorruption(page.pageNo(), "page chain runs in a circle");
    return next;
}

} // namespace

uint32_t internalFilePageCount(uint32_t storedSize, uint32_t pageDataSize) {
    // Rounds up, with the header counted as part of the first page. Content that exactly fills the
    // space behind the header needs one page, one byte more needs two, and empty content still
    // needs one.
    return std::max<uint32_t>(1, (storedSize + kInternalFileHeaderSize + pageDataSize - 1) /
                                     pageDataSize);
}

int32_t TABSInternalDBTransactedAccessFile::Create(PageStore& store, PageType type,
                                                   int32_t objectId,
                                                   TABSCompressionAlgorithm compression) {
    PagePtr first = store.addPage(type, objectId);
    // The compression given here stays with the file, so one meant for WriteCompressed has to be
    // created with ZLIB for ReadDecompressed to unpack it.
    writeFileHeader(*first, 0, 0, compression);
    return first->pageNo();
}

std::vector<int32_t> TABSInternalDBTransactedAccessFile::PageNumbers() {
    std::vector<int32_t> pages;
    std::set<int32_t> passed{firstPageNo_};
    for (int32_t pageNo = firstPageNo_; pageNo != -1;
         pageNo = nextInChain(*store_.getPage(pageNo, type_), passed))
        pages.push_back(pageNo);
    return pages;
}

std::vector<uint8_t> TABSInternalDBTransactedAccessFile::Read() {
    const uint32_t dataSize = store_.pageDataSize();
    PagePtr page = store_.getPage(firstPageNo_, type_);
    int32_t storedSize = readLE<int32_t>(page->data() + kInternalFileStoredSizeAt);
    if (page->data()[0] != kInternalFileHeaderSize)
        raiseCorruption(firstPageNo_, "internal file header");
    if (storedSize < 0)
        raise<nativeError::ChainEndsEarly>(0);
    // Filled page by page: a damaged size cannot make more than the chain holds.
    const size_t size = static_cast<size_t>(storedSize);
    std::vector<uint8_t> content;
    std::set<int32_t> passed{firstPageNo_};
    uint32_t offset = kInternalFileHeaderSize;
    // The index counts the pages read so far and goes into the error when the chain ends before
    // the stored size is reached.
    for (int index = 1;; ++index) {
        size_t take = std::min<size_t>(dataSize - offset, size - content.size());
        content.insert(content.end(), page->data() + offset, page->data() + offset + take);
        // Empty content returns here on the first page, and pages linked behind the end of the
        // content are not visited.
        if (content.size() == size)
            return content;
        int32_t next = nextInChain(*page, passed);
        if (next == -1)
            raise<nativeError::ChainEndsEarly>(index);
        page = store_.getPage(next, type_);
        offset = 0;
    }
}

void TABSInternalDBTransactedAccessFile::Write(const std::vector<uint8_t>& content) {
    // Leaves the bytes as they are, so the size before compression equals the stored size.
    store(content, static_cast<int32_t>(content.size()));
}

// Pages are reused along the chain, new ones appended behind the last, and those beyond
// the new end freed.
void TABSInternalDBTransactedAccessFile::store(const std::vector<uint8_t>& content,
                                               int32_t sizeBeforeCompression) {
    const uint32_t dataSize = store_.pageDataSize();
    PageNumbers(); // refuses a damaged chain before anything changes
    PagePtr page = store_.editPage(firstPageNo_, type_);
    // The old compression byte is read as an argument, before the header is rewritten, and so
    // carries over.
    writeFileHeader(
        *page, static_cast<int32_t>(content.size()), sizeBeforeCompression,
        static_cast<TABSCompressionAlgorithm>(page->data()[kInternalFileCompressionAt]));
    // Pages appended below get the same object identifier as the first page.
    int32_t objectId = page->objectId();
    uint32_t pageCount = internalFilePageCount(static_cast<uint32_t>(content.size()), dataSize);
    size_t done = 0;
    uint32_t offset = kInternalFileHeaderSize;
    for (uint32_t index = 0; index < pageCount; ++index) {
        size_t take = std::min<size_t>(dataSize - offset, content.size() - done);
        if (take > 0)
            std::memcpy(page->writableData() + offset, content.data() + done, take);
        // Clears the rest of the page so that bytes of earlier, longer content do not stay behind.
        std::memset(page->writableData() + offset + take, 0, dataSize - offset - take);
        done += take;
        offset = 0;
        page->markDirty();
        // Leaves page on the last page in use, where the chain is cut below.
        if (index + 1 == pageCount)
            break;
        if (page->nextPageNo() == -1) {
            PagePtr next = store_.addPage(type_, objectId);
            page->setNextPageNo(next->pageNo());
            page = next;
        } else {
            page = store_.editPage(page->nextPageNo(), type_);
        }
    }
    int32_t beyond = page->nextPageNo();
    // The link is cut before the pages behind it are freed, so the chain does not lead to freed
    // pages. The page was already marked dirty in the loop.
    page->setNextPageNo(-1);
    while (beyond != -1) {
        // The link must be read before removePage gives the page up.
        int32_t next = store_.getPage(beyond, type_)->nextPageNo();
        store_.removePage(beyond);
        beyond = next;
    }
}

std::vector<uint8_t> TABSInternalDBTransactedAccessFile::ReadDecompressed() {
    std::vector<uint8_t> stored = Read();
    PagePtr first = store_.getPage(firstPageNo_, type_);
    if (static_cast<TABSCompressionAlgorithm>(first->data()[kInternalFileCompressionAt]) ==
        TABSCompressionAlgorithm::None)
        return stored;
    int32_t plainSize = readLE<int32_t>(first->data() + kInternalFilePlainSizeAt);
    // Tested before the buffer is allocated: 10 stored bytes allow a claimed size of at most 10 *
    // 1032 + 64 = 10384.
    if (static_cast<TABSCompressionAlgorithm>(first->data()[kInternalFileCompressionAt]) !=
            TABSCompressionAlgorithm::ZLIB ||
        plainSize < 0 || static_cast<uint64_t>(plainSize) > stored.size() * kMaxDeflateRatio + 64)
        raise<nativeError::DecompressionError>("unsupported compression");
    std::vector<uint8_t> plain(static_cast<size_t>(plainSize));
    uLongf length = plain.size();
    int rc = uncompress(plain.data(), &length, stored.data(), stored.size());
    // uncompress sets length to the bytes it produced; fewer than the header promised is an error
    // too.
    if (rc != Z_OK || length != plain.size())
        raise<nativeError::DecompressionError>(rc == Z_OK ? "size mismatch" : zError(rc));
    return plain;
}

void TABSInternalDBTransactedAccessFile::WriteCompressed(const std::vector<uint8_t>& content) {
    // compressBound gives the largest size the packed data can take, so the buffer cannot prove
    // too small. Level 1 is zlib's fastest, and the buffer is cut to the real length afterwards.
    std::vector<uint8_t> packed(compressBound(content.size()));
    uLongf length = packed.size();
    if (compress2(packed.data(), &length, content.data(), content.size(), 1) != Z_OK)
        raise<nativeError::CompressionError>();
    packed.resize(length);
    store(packed, static_cast<int32_t>(content.size()));
}

void TABSInternalDBTransactedAccessFile::Delete() {
    // The page numbers are gathered before the first removal, so a circular chain raises while the
    // file is still whole and no link is read from a removed page.
    for (int32_t pageNo : PageNumbers())
        store_.removePage(pageNo);
}

// Lays out the chain at its full length at once and records that size in the header; the content
// bytes themselves are not written here.
int32_t TABSInternalDBDirectAccessFile::Create(PageStore& store, PageType type, int32_t objectId,
                                               int32_t size) {
    uint32_t count = internalFilePageCount(static_cast<uint32_t>(size), store.pageDataSize());
    int32_t firstPageNo = createChain(store, type, objectId, count);
    writeFileHeader(*store.editPage(firstPageNo, type), size, size, TABSCompressionAlgorithm::None);
    return firstPageNo;
}

} // namespace korvane::engine
