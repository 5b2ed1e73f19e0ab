#pragma once

#include "legacy/DirectoryElement.h"
#include "legacy/FreeSpaceManager.h"
#include "legacy/PageFileManager.h"

#include <cstdint>
#include <map>
#include <vector>

namespace korvane::legacy {

// Where an inner file's bytes are: its chain of map pages and, in order, its data pages.
struct TFileMap {
    std::vector<int32_t> MapPages;
    std::vector<int32_t> DataPages;
};

// File page maps. A map page is plain; its data area is an array of D / 4 int32 page
// numbers, of which only those in use are written and checked (the last page of a chain
// holds the remainder). Byte P of a file lies on data page P / D at offset P % D.
class TUserFilePageMapManager {
public:
    static constexpr size_t MaxCachedFiles = 100;

    TUserFilePageMapManager(TPageFileManager& pages, TFreeSpaceManager& freeSpace);

    // The map of a file, read once and cached. Raises the GetMaps messages when the chain is
    // broken or unreadable.
    const TFileMap& GetMaps(int32_t fileID, const TDirectoryElement& entry);

    // Gives the file exactly `pageCount` data pages: new ones are written blank, pages beyond
    // the count are released, and the map follows; FirstMapPageNo is updated in `entry`.
    // False when pages could not be had or written.
    bool ResizePages(int32_t fileID, TDirectoryElement& entry, int64_t pageCount);

    void Forget(int32_t fileID) { cache_.erase(fileID); }
    int32_t NumbersPerPage() const { return pages_.DataSize() / 4; }

private:
    bool appendPages(TFileMap& map, TDirectoryElement& entry, int64_t pageCount);
    void deletePagesFromEOF(TFileMap& map, TDirectoryElement& entry, int64_t pageCount);
    bool writeMapPage(const TFileMap& map, size_t index);

    TPageFileManager& pages_;
    TFreeSpaceManager& freeSpace_;
    std::map<int32_t, TFileMap> cache_;
};

// Data pages needed for a size, given the data bytes per page.
int64_t pagesForSize(int64_t size, int32_t dataSize);

} // namespace korvane::legacy
