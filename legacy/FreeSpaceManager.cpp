/*
 * Keeps track of which pages are free, hands them out and takes them back. The bitmaps are held in
 * memory: pfs_ has a bit for each page, gam_ a bit for each wholly free extent, sgam_ a bit for
 * each shared extent with room left. freeExtents_ and mixedExtents_ count the set GAM and SGAM
 * bits and must change along with them. The bit setters only note which map page changed; save
 * writes those pages. Load or Format has to fill the maps before pages are requested or released.
 */
#include "legacy/FreeSpaceManager.h"

#include "legacy/LegacyError.h"
#include "platform/os/Exception.h"

#include <algorithm>
#include <limits>

namespace korvane::legacy {

namespace {

// A bitmap byte whose eight pages (PFS) or extents (GAM) are all free.
constexpr uint8_t kAllFree = 0xFF;

// For values from 0 up: 30 rounded down to a multiple of 8 is 24.
int32_t roundDown(int32_t value, int32_t multiple) {
    return value - value % multiple;
}

[[noreturn]] void pageError(const char* message, int64_t pageNo) {
    throw ELegacyError(message + std::to_string(pageNo));
}

} // namespace

// Works out how much one map page covers, in whole extents, so that no extent is split between two
// PFS pages. With 4064 bytes for bits and 8 pages an extent, a PFS page covers 32512 pages or 4064
// extents, and a GAM page covers 32512 extents.
TMapGeometry::TMapGeometry(const TSingleFileHeader& header)
    : ExtentPageCount(header.ExtentPageCount) {
    int32_t bits = 8 * (header.PageSize - int32_t(TPageHeader::Size));
    int32_t pfsBits = roundDown(bits, ExtentPageCount);
    PFSPageSize = pfsBits / 8;
    PFSExtentsPerPage = roundDown(pfsBits, 8) / ExtentPageCount;
    // An extent larger than a map page can describe leaves no room for one extent a page.
    if (PFSExtentsPerPage < 1)
        throw ELegacyError(
            "TSingleFileSystem.LoadHeader - Invalid container file, header is corrupted.");
    int32_t gamBits = roundDown(bits, PFSExtentsPerPage);
    GAMPageSize = gamBits / 8;
    GAMExtentsPerPage = roundDown(gamBits, 8);
}

TFreeSpaceManager::TFreeSpaceManager(TPageFileManager& pages)
    : pages_(pages), geometry_(pages.Header()) {}

// Rounds down, so pages after the last whole extent belong to no extent and are not handed out.
int32_t TFreeSpaceManager::ExtentCount() const {
    const auto& h = pages_.Header();
    return (h.TOTALPageCount - h.HDRPageCount) / h.ExtentPageCount;
}

// r is the page number less one. Bits count from the lowest of each byte, and a set bit means
// free. With a span of 32512, r = 32515 is bit 3 of byte 0 on the second PFS page.
bool TFreeSpaceManager::pfsBit(int64_t r) const {
    int64_t span = int64_t(geometry_.PFSExtentsPerPage) * geometry_.ExtentPageCount;
    const auto& page = pfs_[size_t(r / span)];
    int64_t bit = r % span;
    return (page[size_t(bit / 8)] >> (bit % 8)) & 1;
}

// Changes the page's own bit only. The extent's GAM and SGAM bits and the two counts are left to
// the caller.
void TFreeSpaceManager::setPfsBit(int64_t r, bool free) {
    int64_t span = int64_t(geometry_.PFSExtentsPerPage) * geometry_.ExtentPageCount;
    auto& page = pfs_[size_t(r / span)];
    int64_t bit = r % span;
    uint8_t mask = uint8_t(1u << (bit % 8));
    page[size_t(bit / 8)] = free ? (page[size_t(bit / 8)] | mask) : (page[size_t(bit / 8)] & ~mask);
    changedPfs_.insert(int32_t(r / span));
}

// Serves gam_ and sgam_ alike, as both have one bit per extent and the same page size.
bool TFreeSpaceManager::extentBit(const std::vector<std::vector<uint8_t>>& map,
                                  int64_t extent) const {
    const auto& page = map[size_t(extent / geometry_.GAMExtentsPerPage)];
    int64_t bit = extent % geometry_.GAMExtentsPerPage;
    return (page[size_t(bit / 8)] >> (bit % 8)) & 1;
}

void TFreeSpaceManager::setExtentBit(std::vector<std::vector<uint8_t>>& map, int64_t extent,
                                     bool value) {
    auto& page = map[size_t(extent / geometry_.GAMExtentsPerPage)];
    int64_t bit = extent % geometry_.GAMExtentsPerPage;
    uint8_t mask = uint8_t(1u << (bit % 8));
    page[size_t(bit / 8)] =
        value ? (page[size_t(bit / 8)] | mask) : (page[size_t(bit / 8)] & ~mask);
    // One number stands for both the GAM page and its SGAM page; save writes the two together.
    changedGam_.insert(int32_t(extent / geometry_.GAMExtentsPerPage));
}

// The two extent bits together give the state: free only means no page is taken, mixed only means
// shared with room left. Neither means full, or begun by a uniform request and closed to others.
bool TFreeSpaceManager::IsExtentFree(int32_t extent) const {
    return extentBit(gam_, extent);
}
bool TFreeSpaceManager::IsExtentMixed(int32_t extent) const {
    return extentBit(sgam_, extent);
}

// Tells the pages that hold the maps themselves. A PFS page is the first of each PFS range; a GAM
// and an SGAM page are the second and third of each GAM range, so pages 1, 2 and 3 are the first
// of each kind. The page counts in the header limit this to maps that exist.
bool TFreeSpaceManager::isMapPage(int64_t pageNo) const {
    const auto& h = pages_.Header();
    int64_t r = pageNo - 1;
    int64_t pfsSpan = int64_t(geometry_.PFSExtentsPerPage) * geometry_.ExtentPageCount;
    int64_t gamSpan = int64_t(geometry_.GAMExtentsPerPage) * geometry_.ExtentPageCount;
    if (r % pfsSpan == 0 && r / pfsSpan < h.PFSPageCount)
        return true;
    for (int64_t offset : {1, 2}) {
        if (r >= offset && (r - offset) % gamSpan == 0 && (r - offset) / gamSpan < h.GAMPageCount)
            return true;
    }
    return false;
}

int32_t TFreeSpaceManager::freePagesIn(int32_t extent) const {
    int32_t free = 0;
    int64_t first = int64_t(extent) * geometry_.ExtentPageCount;
    for (int32_t i = 0; i < geometry_.ExtentPageCount; ++i)
        free += pfsBit(first + i);
    return free;
}

// Appends to the maps, so they must be empty when it is called. The checks on the page counts come
// first because the bit functions index the maps without a test of their own.
void TFreeSpaceManager::Load() {
    const auto& h = pages_.Header();
    int32_t extents = ExtentCount();
    if (int64_t(h.PFSPageCount) * geometry_.PFSExtentsPerPage < extents)
        throw ELegacyError("TFreeSpaceManager.Create - PFSPageCount * FPageSize < FExtentCount!");
    if (int64_t(h.GAMPageCount) * geometry_.GAMExtentsPerPage < extents)
        throw ELegacyError("TFreeSpaceManager.Create - GAMPageCount * FPageSize < FExtentCount!");
    TPageHeader header;
    for (int32_t i = 0; i < h.PFSPageCount; ++i) {
        std::vector<uint8_t> page(size_t(geometry_.PFSPageSize));
        int64_t pageNo = geometry_.PFSPageNo(i);
        // The number is compared as 64 bits before it is narrowed for ReadPage, so one that is too
        // large cannot wrap round to another page. The maps are read without a key, just as save
        // writes them.
        if (pageNo >= h.TOTALPageCount ||
            pages_.ReadPage(int32_t(pageNo), header, page.data(), page.size(), nullptr) != 0)
            pageError("TFreeSpaceManager.LoadPFS - can not load page, pageNo = ", pageNo);
        pfs_.push_back(std::move(page));
    }
    for (int32_t i = 0; i < h.GAMPageCount; ++i) {
        std::vector<uint8_t> gam(size_t(geometry_.GAMPageSize));
        std::vector<uint8_t> sgam(size_t(geometry_.GAMPageSize));
        int64_t pageNo = geometry_.GAMPageNo(i);
        if (pageNo >= h.TOTALPageCount ||
            pages_.ReadPage(int32_t(pageNo), header, gam.data(), gam.size(), nullptr) != 0)
            pageError("TFreeSpaceManager.LoadGAM - can not load page, pageNo = ", pageNo);
        if (pageNo + 1 >= h.TOTALPageCount ||
            pages_.ReadPage(int32_t(pageNo + 1), header, sgam.data(), sgam.size(), nullptr) != 0)
            pageError("TFreeSpaceManager.LoadGAM - can not load SGAM page, pageNo = ", pageNo + 1);
        gam_.push_back(std::move(gam));
        sgam_.push_back(std::move(sgam));
    }
    // Counts only the extents that exist. A GAM page added by addExtents starts with all bits set,
    // so bits beyond the last extent may say free as well.
    for (int32_t e = 0; e < extents; ++e) {
        freeExtents_ += IsExtentFree(e);
        mixedExtents_ += IsExtentMixed(e);
    }
}

// Starts from the header pages alone and with map counts of 0, so the maps in memory must be empty
// too. With 8 pages an extent, the first extent holds the PFS, GAM and SGAM pages and 5 free ones,
// which makes it a mixed extent.
void TFreeSpaceManager::Format() {
    auto& h = pages_.Header();
    h.TOTALPageCount = h.HDRPageCount;
    h.PFSPageCount = 0;
    h.GAMPageCount = 0;
    if (!addExtents(1))
        throw ELegacyError("TFreeSpaceManager.GetPages - AddExtents does not append any extents.");
    save();
    pages_.SaveHeader();
}

// Appends extents at the end of the stream until `missingPages` free pages were added and
// every bitmap page lies inside the stream. A new PFS page opens each range of extents a PFS
// page covers, and a GAM and an SGAM page follow it at the start of each GAM range.
bool TFreeSpaceManager::addExtents(int32_t missingPages) {
    auto& h = pages_.Header();
    const int32_t epc = geometry_.ExtentPageCount;
    auto lastMapPage = [&] {
        return std::max(h.PFSPageCount ? geometry_.PFSPageNo(h.PFSPageCount - 1) : 0,
                        h.GAMPageCount ? geometry_.SGAMPageNo(h.GAMPageCount - 1) : 0);
    };
    int32_t freeAdded = 0;
    int32_t added = 0;
    // Page numbers start at 0, so a page equal to TOTALPageCount lies just outside the stream.
    // With one header page and 2 pages an extent, the first extent ends at page 2 while the SGAM
    // page is page 3, so a second extent is needed whatever the request.
    while (freeAdded < missingPages || lastMapPage() >= h.TOTALPageCount) {
        int32_t e = ExtentCount();
        // Pages after the last whole extent are not counted; the new extent covers them.
        int64_t newTotal = h.HDRPageCount + (int64_t(e) + 1) * epc;
        // The sum is made in 64 bits so that it can be compared with the limits of page numbers
        // and of the file. At a limit the loop ends with what it has, and the result tells whether
        // that was enough.
        if (newTotal > std::numeric_limits<int32_t>::max() ||
            newTotal * h.PageSize > pages_.File().capacity())
            break;
        // The map page must exist before the bits of the new extent are set below. The second test
        // keeps a map page that is already there from being added again.
        if (e % geometry_.PFSExtentsPerPage == 0 &&
            e / geometry_.PFSExtentsPerPage == h.PFSPageCount) {
            pfs_.emplace_back(size_t(geometry_.PFSPageSize), kAllFree);
            changedPfs_.insert(h.PFSPageCount++);
        }
        if (e % geometry_.GAMExtentsPerPage == 0 &&
            e / geometry_.GAMExtentsPerPage == h.GAMPageCount) {
            gam_.emplace_back(size_t(geometry_.GAMPageSize), kAllFree);
            sgam_.emplace_back(size_t(geometry_.GAMPageSize), uint8_t(0));
            changedGam_.insert(h.GAMPageCount++);
        }
        h.TOTALPageCount = int32_t(newTotal);
        int32_t free = 0;
        for (int32_t i = 0; i < epc; ++i) {
            int64_t r = int64_t(e) * epc + i;
            // The pages of the maps are marked as taken from the start, so takeFrom cannot hand
            // them out.
            bool isFree = !isMapPage(r + 1);
            setPfsBit(r, isFree);
            free += isFree;
        }
        // An extent that holds map pages counts as mixed if any page is left over, so its
        // remaining pages serve requests for shared space.
        setExtentBit(gam_, e, free == epc);
        setExtentBit(sgam_, e, free > 0 && free < epc);
        freeExtents_ += free == epc;
        mixedExtents_ += free > 0 && free < epc;
        freeAdded += free;
        ++added;
    }
    if (added > 0) {
        try {
            pages_.File().resize(int64_t(h.TOTALPageCount) * h.PageSize);
        } catch (const EOSError&) {
            return false;
        }
    }
    return freeAdded >= missingPages;
}

// Takes the free pages of one extent from the lowest up, until pages holds count in all; count is
// the whole request, not what this extent should add. Extent 2 of 8 pages stands for page numbers
// 17 to 24.
void TFreeSpaceManager::takeFrom(int32_t extent, int32_t count, bool uniform,
                                 std::vector<int32_t>& pages) {
    int64_t first = int64_t(extent) * geometry_.ExtentPageCount;
    for (int32_t i = 0; i < geometry_.ExtentPageCount && int32_t(pages.size()) < count; ++i) {
        if (!pfsBit(first + i))
            continue;
        // Holds for the first page taken from a free extent only, as the bit is cleared at once. A
        // uniform request sets no SGAM bit, which keeps others out of the extent's remaining
        // pages.
        if (IsExtentFree(extent)) {
            setExtentBit(gam_, extent, false);
            --freeExtents_;
            if (!uniform) {
                setExtentBit(sgam_, extent, true);
                ++mixedExtents_;
            }
        }
        setPfsBit(first + i, false);
        pages.push_back(int32_t(first + i + 1));
    }
    // A shared extent with no page left loses its mark, so later scans pass it by.
    if (IsExtentMixed(extent) && freePagesIn(extent) == 0) {
        setExtentBit(sgam_, extent, false);
        --mixedExtents_;
    }
}

// Gives all the pages asked for or none. It tries the extent of startPage first, to keep a file's
// pages together, then the other extents from the front, and lets the stream grow only for what is
// still missing. What pages held before is dropped.
bool TFreeSpaceManager::GetPages(int32_t count, int32_t startPage, bool uniform,
                                 std::vector<int32_t>& pages) {
    pages.clear();
    if (count <= 0)
        return true;
    auto& h = pages_.Header();
    const int32_t before = h.TOTALPageCount;
    auto usable = [&](int32_t e) { return IsExtentFree(e) || (!uniform && IsExtentMixed(e)); };
    // A start page outside the extents gives -1, and the search then has no preferred extent.
    int32_t startExtent =
        startPage >= 1 && (startPage - 1) / geometry_.ExtentPageCount < ExtentCount()
            ? (startPage - 1) / geometry_.ExtentPageCount
            : -1;
    // A uniform extent that a file has begun is neither free nor mixed; only that file's
    // next pages, which start in it, may fill it up.
    if (startExtent >= 0 && (usable(startExtent) || (uniform && !IsExtentMixed(startExtent))))
        takeFrom(startExtent, count, uniform, pages);
    // The counts spare the scan when no extent could serve.
    bool worthScanning = freeExtents_ > 0 || (!uniform && mixedExtents_ > 0);
    for (int32_t e = 0; worthScanning && e < ExtentCount() && int32_t(pages.size()) < count; ++e) {
        if (e != startExtent && usable(e))
            takeFrom(e, count, uniform, pages);
    }
    bool grown = true;
    if (int32_t(pages.size()) < count) {
        // The old extents have been searched already, so only those added now are walked.
        int32_t firstNew = ExtentCount();
        grown = addExtents(count - int32_t(pages.size()));
        for (int32_t e = firstNew; e < ExtentCount() && int32_t(pages.size()) < count; ++e) {
            if (usable(e))
                takeFrom(e, count, uniform, pages);
        }
    }
    bool enough = grown && int32_t(pages.size()) == count;
    if (!enough) {
        // Puts back what was taken so far, so a failed request keeps no pages.
        ReleasePages(pages);
        pages.clear();
    }
    save();
    if (h.TOTALPageCount != before)
        pages_.SaveHeader();
    // Called after the maps and the header have been saved, so the callback finds them written.
    if (!enough && OnDiskFull)
        OnDiskFull();
    return enough;
}

// Walks down from the last page to the first clear bit. Pages of the maps count as in use. The
// result is a page number, or 0 when all pages are free.
int32_t TFreeSpaceManager::highestPageInUse() const {
    for (int64_t r = int64_t(ExtentCount()) * geometry_.ExtentPageCount - 1; r >= 0; --r) {
        if (!pfsBit(r))
            return int32_t(r + 1);
    }
    return 0;
}

void TFreeSpaceManager::ReleasePages(const std::vector<int32_t>& pages) {
    if (pages.empty())
        return;
    // Must be found before the bits are set, as the released pages would no longer count as in use
    // afterwards.
    int32_t highest = highestPageInUse();
    std::set<int32_t> extents;
    for (int32_t pageNo : pages) {
        setPfsBit(pageNo - 1, true);
        extents.insert((pageNo - 1) / geometry_.ExtentPageCount);
    }
    for (int32_t e : extents) {
        // Only an extent that is wholly free again changes its bits; a partly freed one keeps them
        // as they are. Skipping an extent already marked free keeps freeExtents_ from counting it
        // twice.
        if (IsExtentFree(e) || freePagesIn(e) < geometry_.ExtentPageCount)
            continue;
        setExtentBit(gam_, e, true);
        ++freeExtents_;
        if (IsExtentMixed(e)) {
            setExtentBit(sgam_, e, false);
            --mixedExtents_;
        }
    }
    // The maps are written before the file is cut, so the page is recorded as free by the time its
    // bytes go.
    save();
    // The file is cut only if its highest used page was among those released. If pages 18 to 20 go
    // and 20 was the highest, the cut is at the offset of page 20. TOTALPageCount stays the same.
    if (std::find(pages.begin(), pages.end(), highest) != pages.end()) {
        try {
            pages_.File().resize(pages_.PageOffset(highest));
        } catch (const EOSError&) {
            // The free pages merely stay on disk.
        }
    }
}

void TFreeSpaceManager::save() {
    const auto bitmapPage = [](uint8_t type) {
        TPageHeader header;
        header.PageType = type;
        return header;
    };
    for (int32_t i : changedPfs_) {
        int64_t pageNo = geometry_.PFSPageNo(i);
        if (pages_.WritePage(int32_t(pageNo), bitmapPage(ptPFS), pfs_[size_t(i)].data(),
                             pfs_[size_t(i)].size(), nullptr) != 0)
            pageError("TFreeSpaceManager.SavePFS - can not save page, pageNo = ", pageNo);
    }
    for (int32_t i : changedGam_) {
        int64_t pageNo = geometry_.GAMPageNo(i);
        if (pages_.WritePage(int32_t(pageNo), bitmapPage(ptGAM), gam_[size_t(i)].data(),
                             gam_[size_t(i)].size(), nullptr) != 0)
            pageError("TFreeSpaceManager.SaveGAM - can not save page, pageNo = ", pageNo);
        if (pages_.WritePage(int32_t(pageNo + 1), bitmapPage(ptSGAM), sgam_[size_t(i)].data(),
                             sgam_[size_t(i)].size(), nullptr) != 0)
            pageError("TFreeSpaceManager.SaveGAM - can not save SGAM page, pageNo = ", pageNo + 1);
    }
    // Reached only when all writes have succeeded. After an error the numbers are still there, and
    // the next save writes those pages again.
    changedPfs_.clear();
    changedGam_.clear();
}

} // namespace korvane::legacy
