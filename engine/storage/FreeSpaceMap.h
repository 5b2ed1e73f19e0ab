#pragma once

#include "engine/storage/Page.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace korvane::engine {

// The two-level free-space maps of a file, and allocation and freeing of pages.
//
// PFS page: one bit per page, set = in use. Bit b of data byte k of PFS page j describes
// page j*P + 8k + b, P = 8 * (PageSize - 40); PFS page j is page j*P.
// EAM page: two bits per extent of PageCountInExtent (C) pages. Bits 2i, 2i+1 of data byte
// k of EAM page m describe extent m*E + 4k + i, E = 4 * (PageSize - 40). Codes: 3 every
// page in use, 1 in the file with free pages, 0 beyond the file. EAM page m is page
// m*E*C, or the page after it when that is a PFS page.
// System pages (the maps' places) are never allocated or freed and count as in use.
//
// Map pages are kept here for the life of the map; changed ones are dirty until the
// page manager writes them at commit and clears the flag.
class FreeSpaceMap {
public:
    // Reads an existing map page from the file.
    using MapPageReader = std::function<PagePtr(int32_t pageNo, PageType type)>;

    FreeSpaceMap(uint32_t pageSize, uint16_t pageCountInExtent, int32_t totalPageCount,
                 int32_t lastUsedPageNo, MapPageReader reader);

    int32_t totalPageCount() const { return total_; }
    int32_t lastUsedPageNo() const { return lastUsed_; }
    uint16_t pageCountInExtent() const { return extentSize_; }

    bool isSystemPage(int32_t pageNo) const;
    bool isPfsPage(int32_t pageNo) const { return pageNo % pagesPerPfs_ == 0; }
    bool isEamPage(int32_t pageNo) const;
    // Whether the page's PFS bit is set (system pages: whether they lie in the file).
    bool isUsed(int32_t pageNo);
    uint8_t extentCode(int32_t extent);
    // The first page at or past the end of the file whose PFS bit is set, in the map page
    // that holds the file's last page; none in a sound map.
    std::optional<int32_t> pageMarkedBeyondEnd();

    // A free page, marked used; the file grows (in the map) when none is free.
    int32_t allocate();
    void free(int32_t pageNo);
    // Marks a given page used again (growing the file to it if needed): pages another
    // session allocated survive a reload of the maps.
    void claim(int32_t pageNo);
    // Drops the free pages at the end of the file (keeping the map pages the rest needs).
    void truncate();

    // Map pages changed since the flags were last cleared.
    std::vector<PagePtr> dirtyPages() const;

private:
    int32_t eamPageNo(int32_t m) const;
    Page& mapPage(int32_t pageNo, PageType type);
    bool bit(int32_t pageNo);
    void setBit(int32_t pageNo, bool used);
    void setExtentCode(int32_t extent, uint8_t code);
    void updateExtent(int32_t extent);
    int32_t findFreePage();
    int32_t findFreePageInEam(int32_t m);
    void grow(int32_t toInclude);
    // The page count that also holds the EAM page of the last extent in the file.
    int32_t withEamPages(int32_t pageCount) const;
    void checkAddressable(int32_t pageNo) const;

    uint32_t dataSize_;
    uint32_t pageSize_;
    uint16_t extentSize_;
    int32_t pagesPerPfs_;
    int32_t extentsPerEam_;
    int32_t pagesPerEam_;
    int32_t total_;
    int32_t lastUsed_;
    MapPageReader reader_;
    std::map<int32_t, PagePtr> pages_;
    // No extent before this one has free pages: a search starts here instead of at the
    // start of the file, so that filling a file page by page does not scan it every time.
    int32_t noFreeBefore_ = 0;
};

} // namespace korvane::engine
