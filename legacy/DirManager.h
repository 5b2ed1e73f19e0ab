#pragma once

#include "legacy/DirectoryElement.h"
#include "legacy/FreeSpaceManager.h"
#include "legacy/PageFileManager.h"

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

namespace korvane::legacy {

// The directory: a chain of directory pages holding DataSize / 512 entries each (only those
// bytes are written, checked and enciphered), entry i on page i / E at slot i % E. Entries
// are never removed; a deleted one keeps its slot until a new file takes it. Two orders over
// the live entries serve lookups: by name (without case, under the collation) and by parent.
class TDIRManager {
public:
    TDIRManager(TPageFileManager& pages, TFreeSpaceManager& freeSpace, const TCipherMachine* key);

    // Reads the chain. Raises "TDIRManager.Load - can not load page, pageNo = " with the page.
    void Load();

    int32_t Count() const { return int32_t(entries_.size()); }
    const TDirectoryElement& Item(int32_t index) const { return entries_[size_t(index)]; }
    int32_t EntriesPerPage() const;
    const std::vector<int32_t>& PageNumbers() const { return pageNumbers_; }

    // AddItem's result when no page could be had for a new directory page; FileCreate
    // passes it on as its own.
    static constexpr int32_t NoFreePages = -17;

    // Stores a new entry in the first deleted slot or at the end, adding a directory page
    // when the last is full. Returns the entry index, or NoFreePages.
    int32_t AddItem(const TDirectoryElement& entry);
    // Replaces an entry and writes its page.
    void WriteItem(int32_t index, const TDirectoryElement& entry);

    // The live entry of that name in that folder, or -1.
    int32_t Find(int32_t parentID, std::string_view name) const;
    // Live entries of a folder, in entry order.
    std::vector<int32_t> Children(int32_t parentID) const;

    // How many handles have the entry open.
    int32_t& OpenCount(int32_t index) { return openCounts_[size_t(index)]; }

private:
    void insertIntoOrders(int32_t index);
    void removeFromOrders(int32_t index);
    int savePage(int32_t pageIndex, int32_t nextPageNo);

    TPageFileManager& pages_;
    TFreeSpaceManager& freeSpace_;
    const TCipherMachine* key_;
    std::vector<TDirectoryElement> entries_;
    std::vector<int32_t> openCounts_;
    std::vector<int32_t> pageNumbers_;
    std::vector<int32_t> nameOrder_;
    std::multimap<int32_t, int32_t> parentOrder_;
};

} // namespace korvane::legacy
