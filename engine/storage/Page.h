#pragma once

#include "platform/os/LittleEndian.h"
#include "platform/os/OutOfDumps.h"

#include <cassert>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace korvane::engine {

// Page types as stored in the page header.
enum class PageType : uint16_t {
    Unknown = 0,
    Empty = 1,
    EAM = 2,
    PFS = 3,
    FileSystemDirectory = 4,
    ActiveSessionList = 5,
    TableList = 6,
    TableLocks = 7,
    TableMetaData = 8,
    TableMostUpdated = 9,
    TableRecord = 10,
    TableBlob = 11,
    TableIndex = 12,
};

// Page header, the first 40 bytes of every page:
//   0  4  Signature   "ABSP" in use, "ABS1" empty
//   4  4  State       write counter; 2147483647 marks a freed page
//   8  2  PageType
//  10  4  NextPageNo  next page of the same chain, -1 at the end
//  14  4  CRC32       checksum of the plain data
//  18  1  CRCType     0
//  19  1  HashType    0
//  20  1  Cipherype   cipher of the data
//  21  1  MACType     0
//  22  4  ObjectID    owner object, -1 if none
//  26  6  RecordID    page number (int32) and item number (uint16)
//  32  8  Reserved
constexpr uint32_t kPageHeaderSize = 40;

// One page's plain image in memory: header, then data area. Layers above storage see only
// pages handed out by a PageStore. A page the store hands out for reading may be the
// committed page every session shares: it is changed only through PageStore::editPage, which
// gives the session a copy of its own to write into (then markDirty()).
class Page {
public:
    // A page of zeros: its allocator's memory comes zeroed.
    Page(int32_t pageNo, uint32_t pageSize) : pageNo_(pageNo), image_(pageSize) {}
    // A copy is always the copier's own, clean and unshared.
    Page(const Page& other) : pageNo_(other.pageNo_), image_(other.image_) {}
    Page& operator=(const Page&) = delete;

    int32_t pageNo() const { return pageNo_; }
    uint32_t pageSize() const { return static_cast<uint32_t>(image_.size()); }
    uint32_t dataSize() const { return pageSize() - kPageHeaderSize; }
    const uint8_t* image() const { return image_.data(); }
    const uint8_t* data() const { return image_.data() + kPageHeaderSize; }
    uint8_t* writableImage() {
        assert(!shared_);
        return image_.data();
    }
    uint8_t* writableData() { return writableImage() + kPageHeaderSize; }

    PageType pageType() const { return static_cast<PageType>(readLE<uint16_t>(image_.data() + 8)); }
    void setPageType(PageType t) {
        writeLE<uint16_t>(writableImage() + 8, static_cast<uint16_t>(t));
    }
    int32_t nextPageNo() const { return readLE<int32_t>(image_.data() + 10); }
    void setNextPageNo(int32_t n) { writeLE<int32_t>(writableImage() + 10, n); }
    int32_t objectId() const { return readLE<int32_t>(image_.data() + 22); }
    void setObjectId(int32_t id) { writeLE<int32_t>(writableImage() + 22, id); }

    void markDirty() {
        assert(!shared_);
        dirty_ = true;
    }
    bool isDirty() const { return dirty_; }
    void clearDirty() { dirty_ = false; }
    // Held by the committed-page cache: read by every session, written by none.
    void markShared() { shared_ = true; }
    bool isShared() const { return shared_; }
    // A page nobody holds any more becomes page pageNo, clean and unshared, its image still to
    // be read in: the cache recycles the pages it drops.
    void recycleAs(int32_t pageNo) {
        pageNo_ = pageNo;
        dirty_ = shared_ = false;
    }

private:
    int32_t pageNo_;
    // Deciphered and kept long in the cache: left out of core dumps, and wiped by the
    // allocator when released, so none is left in freed memory.
    std::vector<uint8_t, OutOfDumpsAllocator<uint8_t>> image_;
    bool dirty_ = false;
    bool shared_ = false;
};

using PagePtr = std::shared_ptr<Page>;

// The pages of one open database as one session sees them. Pages handed out stay valid
// while the caller holds the pointer; changes are the session's until it commits.
class PageStore {
public:
    virtual ~PageStore() = default;
    virtual uint32_t pageDataSize() const = 0;
    // The page, which must be of the expected type (else a native error), for reading.
    virtual PagePtr getPage(int32_t pageNo, PageType expected) = 0;
    // The page of any type for reading when it is in use as this store sees it; null when
    // the number names no page or a free one.
    virtual PagePtr findPage(int32_t pageNo) = 0;
    // The same page for changing: a copy of the session's own, which it keeps until it commits.
    virtual PagePtr editPage(int32_t pageNo, PageType expected) = 0;
    // A newly allocated page: "ABSP" header, the given type and owner, NextPageNo -1, data zeroed.
    virtual PagePtr addPage(PageType type, int32_t objectId) = 0;
    virtual void removePage(int32_t pageNo) = 0;
    // A hint that these pages are asked for next, in this order: a store may read them in
    // beforehand, several at once. Errors are left for getPage to report.
    virtual void readAhead(std::span<const int32_t> pageNos) { (void)pageNos; }
};

} // namespace korvane::engine
