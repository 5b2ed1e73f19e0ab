/*
 * Tracks which pages of a file are in use, hands pages out, takes them back and changes the page
 * count. A page's state is its PFS bit, and the EAM code of its extent is a summary worked out
 * from those bits, so a bit is changed first and updateExtent runs after it. Searches read the
 * codes to skip extents without free pages, then test the bits. Map pages are fetched through the
 * reader on first use and changed in memory, where dirtyPages collects them for writing.
 */
#include "engine/storage/FreeSpaceMap.h"

#include "engine/errors/NativeErrors.h"
#include "engine/storage/PageHeader.h"

#include <algorithm>
#include <cassert>

namespace korvane::engine {

// The initialisers build on one another in the order the header declares the fields. With
// 4096-byte pages and 8-page extents, 4056 data bytes give 32448 pages per PFS page, 16224 extents
// per EAM page and 129792 pages per EAM page.
FreeSpaceMap::FreeSpaceMap(uint32_t pageSize, uint16_t pageCountInExtent, int32_t totalPageCount,
                           int32_t lastUsedPageNo, MapPageReader reader)
    : dataSize_(pageSize - kPageHeaderSize), pageSize_(pageSize), extentSize_(pageCountInExtent),
      pagesPerPfs_(static_cast<int32_t>(8 * dataSize_)),
      extentsPerEam_(static_cast<int32_t>(4 * dataSize_)),
      pagesPerEam_(extentsPerEam_ * pageCountInExtent), total_(totalPageCount),
      lastUsed_(lastUsedPageNo), reader_(std::move(reader)) {}

bool FreeSpaceMap::isSystemPage(int32_t pageNo) const {
    if (pageNo % pagesPerPfs_ == 0 || pageNo % pagesPerEam_ == 0)
        return true;
    // Catches an EAM page that had to move one place on because a PFS page holds its own place.
    // Page 0 is such a place, so page 1 is an EAM page.
    return (pageNo - 1) % pagesPerPfs_ == 0 && (pageNo - 1) % pagesPerEam_ == 0;
}

int32_t FreeSpaceMap::eamPageNo(int32_t m) const {
    int32_t pageNo = m * pagesPerEam_;
    return isPfsPage(pageNo) ? pageNo + 1 : pageNo;
}

bool FreeSpaceMap::isEamPage(int32_t pageNo) const {
    // The division yields the right m for a moved EAM page too, since it lies just one page into
    // its range.
    return eamPageNo(pageNo / pagesPerEam_) == pageNo;
}

void FreeSpaceMap::checkAddressable(int32_t pageNo) const {
    if (pageNo < 0 || pageNo >= total_)
        raise<nativeError::PageNotAddressable>(pageNo, total_);
}

Page& FreeSpaceMap::mapPage(int32_t pageNo, PageType type) {
    auto it = pages_.find(pageNo);
    if (it == pages_.end())
        it = pages_.emplace(pageNo, reader_(pageNo, type)).first;
    return *it->second;
}

bool FreeSpaceMap::bit(int32_t pageNo) {
    checkAddressable(pageNo);
    int32_t pfs = pageNo / pagesPerPfs_ * pagesPerPfs_;
    int32_t index = pageNo - pfs;
    // Page 13 of the first PFS page is bit 5 of data byte 1.
    return (mapPage(pfs, PageType::PFS).data()[index / 8] >> (index % 8)) & 1;
}

void FreeSpaceMap::setBit(int32_t pageNo, bool used) {
    // There is no range check here: allocate, claim and free test the page with bit() first, which
    // raises for a page outside the file.
    int32_t pfs = pageNo / pagesPerPfs_ * pagesPerPfs_;
    int32_t index = pageNo - pfs;
    Page& page = mapPage(pfs, PageType::PFS);
    uint8_t mask = static_cast<uint8_t>(1u << (index % 8));
    page.writableData()[index / 8] =
        used ? page.data()[index / 8] | mask : page.data()[index / 8] & ~mask;
    page.markDirty();
}

bool FreeSpaceMap::isUsed(int32_t pageNo) {
    if (isSystemPage(pageNo))
        return pageNo >= 0 && pageNo < total_;
    return bit(pageNo);
}

std::optional<int32_t> FreeSpaceMap::pageMarkedBeyondEnd() {
    if (total_ <= 0)
        return std::nullopt;
    const int32_t pfs = (total_ - 1) / pagesPerPfs_ * pagesPerPfs_;
    const uint8_t* bits = mapPage(pfs, PageType::PFS).data();
    // Reads the bytes directly because bit() refuses pages past the end. With 100 pages the scan
    // starts at index 100; when the file ends exactly where the PFS page's range does, there is
    // nothing to scan.
    for (int32_t index = total_ - pfs; index < pagesPerPfs_; ++index)
        if ((bits[index / 8] >> (index % 8)) & 1)
            return pfs + index;
    return std::nullopt;
}

uint8_t FreeSpaceMap::extentCode(int32_t extent) {
    int32_t m = extent / extentsPerEam_;
    int32_t i = extent - m * extentsPerEam_;
    // An EAM page outside the file cannot be read, so its extents count as beyond the file.
    if (eamPageNo(m) >= total_)
        return 0;
    return (mapPage(eamPageNo(m), PageType::EAM).data()[i / 4] >> (2 * (i % 4))) & 3;
}

void FreeSpaceMap::setExtentCode(int32_t extent, uint8_t code) {
    int32_t m = extent / extentsPerEam_;
    int32_t i = extent - m * extentsPerEam_;
    Page& page = mapPage(eamPageNo(m), PageType::EAM);
    uint8_t& byte = page.writableData()[i / 4];
    int shift = 2 * (i % 4);
    byte = static_cast<uint8_t>((byte & ~(3u << shift)) | (code << shift));
    page.markDirty();
    // Code 1 may mean a free page below the search mark, so the mark must drop to this extent or
    // findFreePageInEam would miss it.
    if (code == 1)
        noFreeBefore_ = std::min(noFreeBefore_, extent);
}

void FreeSpaceMap::updateExtent(int32_t extent) {
    int32_t first = extent * extentSize_;
    if (first >= total_) {
        setExtentCode(extent, 0);
        return;
    }
    bool full = true;
    // A page past the end makes the extent not full, so a partly present last extent keeps code 1
    // even when its existing pages are all in use.
    for (int32_t p = first; p < first + extentSize_ && full; ++p)
        full = p < total_ && isUsed(p);
    setExtentCode(extent, full ? 3 : 1);
}

int32_t FreeSpaceMap::findFreePageInEam(int32_t m) {
    int32_t extentCount = (total_ + extentSize_ - 1) / extentSize_;
    int32_t last = std::min((m + 1) * extentsPerEam_, extentCount);
    for (int32_t extent = std::max(m * extentsPerEam_, noFreeBefore_); extent < last; ++extent) {
        if (extentCode(extent) != 1) {
            // The mark moves on only while the search stands on it: at 4, with extents 4 and 5
            // full, it becomes 6. A search that starts beyond the mark leaves it alone, as the
            // extents between were not looked at.
            if (extent == noFreeBefore_)
                ++noFreeBefore_;
            continue;
        }
        int32_t first = extent * extentSize_;
        for (int32_t p = first; p < first + extentSize_ && p < total_; ++p)
            if (!isSystemPage(p) && !bit(p))
                return p;
    }
    return -1;
}

// Free pages are looked for in the EAM page that covers the end of the file first, then
// in the earlier ones in order; only pages inside the file count.
int32_t FreeSpaceMap::findFreePage() {
    if (total_ == 0)
        return -1;
    int32_t lastEam = (total_ - 1) / pagesPerEam_;
    int32_t found = findFreePageInEam(lastEam);
    for (int32_t m = 0; found < 0 && m < lastEam; ++m)
        found = findFreePageInEam(m);
    return found;
}

// The file grows by a tenth, at least one extent (6 pages when it has none), or further
// when the page needed lies beyond that. Map pages brought into the file are initialised:
// type PFS or EAM, first data byte 1, the rest 0.
constexpr int32_t kFirstGrowth = 6;
constexpr int32_t kGrowthFraction = 10;

void FreeSpaceMap::grow(int32_t toInclude) {
    // A page past the end marked in use is damage: growing over it would leave it used by
    // nobody and never written.
    if (std::optional<int32_t> marked = pageMarkedBeyondEnd())
        raiseCorruption(*marked, "page beyond the end of the file is marked in use");
    int32_t oldTotal = total_;
    // A file of 500 pages grows by 50; one of 40 pages with 8-page extents grows by 8, not 4.
    int32_t step =
        total_ == 0 ? kFirstGrowth : std::max<int32_t>(total_ / kGrowthFraction, extentSize_);
    int32_t newTotal = withEamPages(std::max(total_ + step, toInclude + 1));
    // Set before the extents are recoded, because updateExtent and isUsed compare pages with
    // total_.
    total_ = newTotal;
    for (int32_t p = oldTotal; p < newTotal; ++p) {
        if (!isPfsPage(p) && !isEamPage(p))
            continue;
        auto page = std::make_shared<Page>(p, pageSize_);
        initPageHeader(*page, isPfsPage(p) ? PageType::PFS : PageType::EAM, -1, 0);
        page->writableData()[0] = 1;
        page->markDirty();
        pages_[p] = page;
    }
    // Starts with the extent the old end fell in, whose code may change now that more of its pages
    // exist.
    int32_t firstExtent = oldTotal / extentSize_;
    int32_t lastExtent = (newTotal - 1) / extentSize_;
    for (int32_t extent = firstExtent; extent <= lastExtent; ++extent)
        updateExtent(extent);
}

// An extent in the file needs its EAM page in the file too.
int32_t FreeSpaceMap::withEamPages(int32_t pageCount) const {
    // With the sizes worked out at the constructor, 129793 pages end on page 129792, a PFS page,
    // so the EAM page is 129793 and the result is 129794.
    return std::max(pageCount, eamPageNo((pageCount - 1) / pagesPerEam_) + 1);
}

void FreeSpaceMap::truncate() {
    int32_t newTotal = withEamPages(std::max(lastUsed_ + 1, 2));
    if (newTotal >= total_)
        return;
    int32_t oldTotal = total_;
    total_ = newTotal;
    // Cached map pages past the new end go even when dirty, so they are not written back behind
    // it.
    std::erase_if(pages_, [&](const auto& entry) { return entry.first >= newTotal; });
    // Recodes the extents from the new end to the old one, passing over those whose EAM page was
    // itself cut off.
    for (int32_t extent = (newTotal - 1) / extentSize_; extent * extentSize_ < oldTotal; ++extent)
        if (eamPageNo(extent / extentsPerEam_) < newTotal)
            updateExtent(extent);
}

int32_t FreeSpaceMap::allocate() {
    int32_t pageNo = findFreePage();
    if (pageNo < 0) {
        // With no pages and lastUsed_ at -1, this skips pages 0 and 1 and settles on page 2, and
        // grow makes the file 6 pages long.
        pageNo = lastUsed_ + 1;
        while (isSystemPage(pageNo))
            ++pageNo;
        if (pageNo >= total_)
            grow(pageNo);
    }
    if (bit(pageNo))
        raise<nativeError::PageAlreadyUsed>(pageNo);
    setBit(pageNo, true);
    updateExtent(pageNo / extentSize_);
    lastUsed_ = std::max(lastUsed_, pageNo);
    return pageNo;
}

void FreeSpaceMap::claim(int32_t pageNo) {
    if (pageNo >= total_)
        grow(pageNo);
    if (bit(pageNo))
        return;
    setBit(pageNo, true);
    updateExtent(pageNo / extentSize_);
    lastUsed_ = std::max(lastUsed_, pageNo);
}

void FreeSpaceMap::free(int32_t pageNo) {
    // A negative number passes on to bit(), which reports it as not addressable; the remainder
    // test could otherwise take it for a system page.
    if (pageNo >= 0 && isSystemPage(pageNo))
        raise<nativeError::CannotFreeSystemPage>(pageNo);
    if (!bit(pageNo))
        raise<nativeError::PageAlreadyFree>(pageNo);
    setBit(pageNo, false);
    updateExtent(pageNo / extentSize_);
    if (pageNo == lastUsed_) {
        // Steps back over system pages and free pages to the next page in use, ending at -1 when
        // there is none.
        int32_t p = pageNo - 1;
        while (p >= 0 && (isSystemPage(p) || !bit(p)))
            --p;
        lastUsed_ = p;
    }
}

std::vector<PagePtr> FreeSpaceMap::dirtyPages() const {
    std::vector<PagePtr> dirty;
    for (const auto& [pageNo, page] : pages_)
        if (page->isDirty())
            dirty.push_back(page);
    return dirty;
}

} // namespace korvane::engine
