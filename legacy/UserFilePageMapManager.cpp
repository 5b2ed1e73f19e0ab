/*
 * Translates an inner file's size and first map page into the list of its data pages, and grows or
 * shrinks that list. Data page numbers are stored in a chain of map pages, each linked to the next
 * by its page header. GetMaps reads and checks a chain and caches it; ResizePages changes a copy,
 * writes the affected map pages and replaces the cached map. The caller's entry gets a new
 * FirstMapPageNo, which the caller must store.
 */
#include "legacy/UserFilePageMapManager.h"

#include "legacy/LegacyError.h"
#include "platform/os/LittleEndian.h"

#include <set>

namespace korvane::legacy {

// Rounds up: with 1000 data bytes per page, 2000 bytes need 2 pages and 2001 need 3.
int64_t pagesForSize(int64_t size, int32_t dataSize) {
    return size <= 0 ? 0 : (size + dataSize - 1) / dataSize;
}

TUserFilePageMapManager::TUserFilePageMapManager(TPageFileManager& pages,
                                                 TFreeSpaceManager& freeSpace)
    : pages_(pages), freeSpace_(freeSpace) {}

// The reference lasts until the file is resized or forgotten, or until loading another file
// empties a full cache. A cached map is returned without comparing it to the entry.
const TFileMap& TUserFilePageMapManager::GetMaps(int32_t fileID, const TDirectoryElement& entry) {
    auto cached = cache_.find(fileID);
    if (cached != cache_.end())
        return cached->second;
    const int64_t count = pagesForSize(entry.FileSize, pages_.DataSize());
    const int32_t perPage = NumbersPerPage();
    TFileMap map;
    if (count > 0 && entry.FirstMapPageNo == -1)
        throw ELegacyError(
            "TUserFilePageMapManager.GetMaps - Invalid parameter FileRec.FirstMapPageNo");
    const auto invalidPageNo = [] {
        return ELegacyError("TUserFilePageMapManager.GetMaps - Invalid page No in map chain.");
    };
    // No file can have more pages than the container, so an absurd size is refused before the list
    // is built.
    if (count > pages_.Header().TOTALPageCount)
        throw invalidPageNo();
    // Page numbers come from the file: one outside the container would be read, written or
    // released wherever it points.
    const auto inContainer = [&](int32_t pageNo) {
        return pageNo >= 1 && pageNo < pages_.Header().TOTALPageCount;
    };
    // A file without data can still own a map page. It is listed here so that ResizePages can
    // release it.
    if (entry.FirstMapPageNo != -1 && count == 0) {
        if (!inContainer(entry.FirstMapPageNo))
            throw invalidPageNo();
        map.MapPages.push_back(entry.FirstMapPageNo);
    }
    // A page number met twice means the chain loops.
    std::set<int32_t> seen;
    std::vector<uint8_t> data(size_t(perPage) * 4);
    int32_t pageNo = entry.FirstMapPageNo;
    while (int64_t(map.DataPages.size()) < count) {
        if (!inContainer(pageNo) || !seen.insert(pageNo).second)
            throw invalidPageNo();
        // The chain does not say how many numbers a page holds; that follows from the file size.
        // With 100 numbers per page, 250 data pages are read as 100, 100 and 50.
        size_t numbers = size_t(std::min<int64_t>(perPage, count - int64_t(map.DataPages.size())));
        TPageHeader header;
        if (pages_.ReadPage(pageNo, header, data.data(), numbers * 4, nullptr) != 0)
            throw ELegacyError("TUserFilePageMapManager.GetMaps - Error on reading map page. "
                               "Page No: " +
                               std::to_string(pageNo) + ".");
        map.MapPages.push_back(pageNo);
        for (size_t i = 0; i < numbers; ++i) {
            map.DataPages.push_back(readLE<int32_t>(data.data() + 4 * i));
            if (!inContainer(map.DataPages.back()))
                throw invalidPageNo();
        }
        pageNo = header.NextPageNo;
    }
    if (cache_.size() >= MaxCachedFiles)
        cache_.clear();
    return cache_[fileID] = std::move(map);
}

// Rebuilds one map page from the list in memory. With 100 numbers per page and 250 data pages,
// index 2 holds the 50 from number 200 on. The last page links to -1. Map pages are written
// without a key, and GetMaps reads them likewise.
bool TUserFilePageMapManager::writeMapPage(const TFileMap& map, size_t index) {
    const size_t perPage = size_t(NumbersPerPage());
    size_t first = index * perPage;
    size_t numbers =
        first < map.DataPages.size() ? std::min(perPage, map.DataPages.size() - first) : 0;
    std::vector<uint8_t> data(numbers * 4);
    for (size_t i = 0; i < numbers; ++i)
        writeLE(data.data() + 4 * i, map.DataPages[first + i]);
    TPageHeader header;
    header.NextPageNo = index + 1 < map.MapPages.size() ? map.MapPages[index + 1] : -1;
    header.PageType = ptFileMap;
    return pages_.WritePage(map.MapPages[index], header, data.data(), data.size(), nullptr) == 0;
}

// Expects pageCount above the present count. Both kinds of page are obtained before anything is
// written, and map pages already taken are given back if the data pages cannot be had.
bool TUserFilePageMapManager::appendPages(TFileMap& map, TDirectoryElement& entry,
                                          int64_t pageCount) {
    const int32_t perPage = NumbersPerPage();
    const size_t oldCount = map.DataPages.size();
    const size_t oldMaps = map.MapPages.size();
    const int64_t mapsNeeded = (pageCount + perPage - 1) / perPage;
    std::vector<int32_t> newMaps, newData;
    if (mapsNeeded > int64_t(oldMaps)) {
        int32_t start = oldMaps == 0 ? 1 : map.MapPages.back() + 1;
        if (!freeSpace_.GetPages(int32_t(mapsNeeded - int64_t(oldMaps)), start, false, newMaps))
            return false;
    }
    // The search starts just behind the file's last page.
    int32_t start = oldCount == 0 ? 1 : map.DataPages.back() + 1;
    // Judged by the file's new total, not by the pages added: with 8 pages per extent, growth from
    // 8 to 9 sets it.
    bool uniform = pageCount > pages_.Header().ExtentPageCount;
    if (!freeSpace_.GetPages(int32_t(pageCount - int64_t(oldCount)), start, uniform, newData)) {
        freeSpace_.ReleasePages(newMaps);
        return false;
    }
    // New pages are blanked before a map page lists them, so space the caller has not written yet
    // reads as zeros.
    std::vector<uint8_t> blank(size_t(pages_.DataSize()), 0);
    TPageHeader dataHeader;
    dataHeader.PageType = ptFileData;
    bool written = true;
    for (int32_t pageNo : newData)
        written = written &&
                  pages_.WritePage(pageNo, dataHeader, blank.data(), blank.size(), nullptr) == 0;
    map.MapPages.insert(map.MapPages.end(), newMaps.begin(), newMaps.end());
    map.DataPages.insert(map.DataPages.end(), newData.begin(), newData.end());
    entry.FirstMapPageNo = map.MapPages.front();
    // Earlier map pages are full and keep their links. With 100 numbers per page, growth from 250
    // starts at index 2, which was partly filled. From 200 with two map pages it would also give
    // 2, so it steps back to 1.
    size_t firstChanged = oldCount / size_t(perPage);
    if (oldMaps > 0 && firstChanged >= oldMaps)
        firstChanged = oldMaps - 1; // its link to the first new map page changes
    for (size_t i = firstChanged; i < map.MapPages.size(); ++i)
        written = written && writeMapPage(map, i);
    return written;
}

void TUserFilePageMapManager::deletePagesFromEOF(TFileMap& map, TDirectoryElement& entry,
                                                 int64_t pageCount) {
    if (entry.FirstMapPageNo == -1)
        throw ELegacyError("TUserFilePageMapManager.DeletePagesFromEOF - File map not exists.");
    const int32_t perPage = NumbersPerPage();
    const size_t mapsNeeded = size_t((pageCount + perPage - 1) / perPage);
    // Going from 250 to 120 pages at 100 numbers per map page releases 130 data pages and the
    // third map page.
    std::vector<int32_t> released(map.DataPages.begin() + pageCount, map.DataPages.end());
    map.DataPages.resize(size_t(pageCount));
    if (mapsNeeded < map.MapPages.size()) {
        released.insert(released.end(), map.MapPages.begin() + mapsNeeded, map.MapPages.end());
        map.MapPages.resize(mapsNeeded);
    }
    // The last map page kept now holds fewer numbers or ends the chain, so it is rewritten before
    // the pages it used to lead to are released.
    if (!map.MapPages.empty())
        writeMapPage(map, map.MapPages.size() - 1);
    entry.FirstMapPageNo = map.MapPages.empty() ? -1 : map.MapPages.front();
    freeSpace_.ReleasePages(released);
}

bool TUserFilePageMapManager::ResizePages(int32_t fileID, TDirectoryElement& entry,
                                          int64_t pageCount) {
    // Works on a copy, found through the entry's old FileSize, so the caller must not set the new
    // size beforehand.
    TFileMap map = GetMaps(fileID, entry);
    bool done = true;
    if (pageCount > int64_t(map.DataPages.size()))
        done = appendPages(map, entry, pageCount);
    else if (pageCount < int64_t(map.DataPages.size()) || (pageCount == 0 && !map.MapPages.empty()))
        deletePagesFromEOF(map, entry, pageCount);
    // The old map is dropped on failure too, so the next GetMaps reads the chain from disk. A full
    // cache is left alone here and the new map is simply not kept.
    cache_.erase(fileID);
    if (done && cache_.size() < MaxCachedFiles)
        cache_[fileID] = std::move(map);
    return done;
}

} // namespace korvane::legacy
