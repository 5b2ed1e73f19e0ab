#pragma once

#include "legacy/PageFileManager.h"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace korvane::legacy {

// Where the free-space bitmaps lie and how much each of their pages covers, from the page
// size and the extent size. Extents group the pages after the header page; relative page
// r = page - 1 lies in extent r / ExtentPageCount.
struct TMapGeometry {
    explicit TMapGeometry(const TSingleFileHeader& header);

    int32_t ExtentPageCount;
    int32_t PFSPageSize;       // bitmap bytes on a PFS page
    int32_t PFSExtentsPerPage; // extents one PFS page covers
    int32_t GAMPageSize;       // bitmap bytes on a GAM or SGAM page
    int32_t GAMExtentsPerPage; // extents one GAM page covers

    int64_t PFSPageNo(int64_t index) const {
        return 1 + index * PFSExtentsPerPage * ExtentPageCount;
    }
    int64_t GAMPageNo(int64_t index) const {
        return 2 + index * GAMExtentsPerPage * ExtentPageCount;
    }
    int64_t SGAMPageNo(int64_t index) const { return GAMPageNo(index) + 1; }
};

// The three free-space bitmaps, one bit each, least significant bit first:
//   PFS   per relative page, 1 = free
//   GAM   per extent, 1 = wholly free
//   SGAM  per extent, 1 = mixed: holds pages of small files and still has free pages
// Bitmap pages are plain, and only their bitmap bytes are written and checked.
// Every change is written back before the operation that made it returns.
class TFreeSpaceManager {
public:
    explicit TFreeSpaceManager(TPageFileManager& pages);

    // Reads every bitmap page. Raises the LoadPFS/LoadGAM messages with the page number.
    void Load();
    // Lays out the bitmap pages of a new, empty container.
    void Format();

    // Takes `count` free pages, first in the extent of `startPage`, then from extent 0 up,
    // growing the stream when too few are free. Uniform requests take only wholly free
    // extents (and the rest of the start page's extent when no small file shares it),
    // mixed requests also mixed ones. False when the stream cannot grow (disk full).
    bool GetPages(int32_t count, int32_t startPage, bool uniform, std::vector<int32_t>& pages);
    void ReleasePages(const std::vector<int32_t>& pages);

    int32_t ExtentCount() const;
    bool IsExtentFree(int32_t extent) const;
    bool IsExtentMixed(int32_t extent) const;
    const TMapGeometry& Geometry() const { return geometry_; }

    std::function<void()> OnDiskFull;

private:
    bool pfsBit(int64_t relativePage) const;
    void setPfsBit(int64_t relativePage, bool free);
    bool extentBit(const std::vector<std::vector<uint8_t>>& map, int64_t extent) const;
    void setExtentBit(std::vector<std::vector<uint8_t>>& map, int64_t extent, bool value);
    bool isMapPage(int64_t pageNo) const;
    int32_t freePagesIn(int32_t extent) const;
    void takeFrom(int32_t extent, int32_t count, bool uniform, std::vector<int32_t>& pages);
    bool addExtents(int32_t missingPages);
    int32_t highestPageInUse() const;
    void save();

    TPageFileManager& pages_;
    TMapGeometry geometry_;
    std::vector<std::vector<uint8_t>> pfs_, gam_, sgam_;
    std::set<int32_t> changedPfs_, changedGam_;
    int32_t freeExtents_ = 0;
    int32_t mixedExtents_ = 0;
};

} // namespace korvane::legacy
