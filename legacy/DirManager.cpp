/*
 * Keeps the container's directory in memory and writes changes back one whole page at a time. Load
 * follows the page chain and fills entries_, pageNumbers_ and the two lookup orders; it comes
 * before the other calls. WriteItem and AddItem change the memory first, then have savePage
 * rebuild the page that holds the entry. An entry's index decides its page and slot and is also
 * what ParentID and openCounts_ refer to, so entries are not moved.
 */
#include "legacy/DirManager.h"

#include "legacy/LegacyError.h"
#include "platform/os/Collation.h"

#include <algorithm>
#include <set>

namespace korvane::legacy {

namespace {

[[noreturn]] void pageError(const char* message, int32_t pageNo) {
    throw ELegacyError(message + std::to_string(pageNo));
}

} // namespace

TDIRManager::TDIRManager(TPageFileManager& pages, TFreeSpaceManager& freeSpace,
                         const TCipherMachine* key)
    : pages_(pages), freeSpace_(freeSpace), key_(key) {}

// The division drops what is left of the page: 4000 data bytes hold 7 entries (3584 bytes), and
// the other 416 are not used.
int32_t TDIRManager::EntriesPerPage() const {
    return pages_.DataSize() / int32_t(TDirectoryElement::Size);
}

void TDIRManager::Load() {
    const auto& h = pages_.Header();
    const int32_t perPage = EntriesPerPage();
    std::vector<uint8_t> data(size_t(perPage) * TDirectoryElement::Size);
    // No file inside can hold more bytes than the container's pages: a larger size is
    // damage, and readers that size their buffers by it must never see it.
    const int64_t pagesOnDisk = (pages_.File().logicalSize() + h.PageSize - 1) / h.PageSize;
    // A partial last page counts as a whole one: 10000 bytes at a PageSize of 4096 make 3 pages.
    // Taking the smaller page count means that a header claiming too many pages cannot raise the
    // limit.
    const int64_t largestFile =
        std::min<int64_t>(h.TOTALPageCount, pagesOnDisk) * pages_.DataSize();
    std::set<int32_t> seen;
    int32_t pageNo = h.DIRFirstPageNo;
    for (int32_t k = 0; k < h.DIRPageCount; ++k) {
        TPageHeader header;
        // A page met a second time means the chain runs in a circle. The insert is tested first,
        // so such a page is not read again.
        if (!seen.insert(pageNo).second ||
            pages_.ReadPage(pageNo, header, data.data(), data.size(), key_) != 0)
            pageError("TDIRManager.Load - can not load page, pageNo = ", pageNo);
        pageNumbers_.push_back(pageNo);
        // Stops at DIRElementsCount, as the slots after the last entry are only filler. With 7
        // entries a page and 10 in all, the first page gives 7 and the second gives 3.
        for (int32_t slot = 0; slot < perPage && Count() < h.DIRElementsCount; ++slot) {
            entries_.emplace_back();
            entries_.back().Load(data.data() + size_t(slot) * TDirectoryElement::Size);
            if (entries_.back().FileSize < 0 || entries_.back().FileSize > largestFile)
                pageError("TDIRManager.Load - invalid file size in the directory, pageNo = ",
                          pageNo);
        }
        pageNo = header.NextPageNo;
    }
    // The chain was followed to its full page count but held fewer entries than the header
    // promises.
    if (Count() < h.DIRElementsCount)
        pageError("TDIRManager.Load - can not load page, pageNo = ", pageNo);
    openCounts_.assign(entries_.size(), 0);
    for (int32_t i = 0; i < Count(); ++i)
        insertIntoOrders(i);
}

// Deleted entries stay out of both orders, which is why Find and Children return live ones only.
// nameOrder_ holds indexes sorted by the names they lead to, so an entry must leave the orders
// before its name changes. Equal names from different folders stand side by side.
void TDIRManager::insertIntoOrders(int32_t index) {
    const auto& entry = Item(index);
    if (entry.IsDeleted)
        return;
    auto at =
        std::upper_bound(nameOrder_.begin(), nameOrder_.end(), index, [this](int32_t a, int32_t b) {
            return compareAnsiText(Item(a).FileName, Item(b).FileName, true) < 0;
        });
    nameOrder_.insert(at, index);
    parentOrder_.emplace(entry.ParentID, index);
}

// Must run while the entry still has its old ParentID, because the parent order is searched under
// that key. For an entry that is in neither order, such as a deleted one, nothing happens.
void TDIRManager::removeFromOrders(int32_t index) {
    auto named = std::find(nameOrder_.begin(), nameOrder_.end(), index);
    if (named != nameOrder_.end())
        nameOrder_.erase(named);
    auto [first, last] = parentOrder_.equal_range(Item(index).ParentID);
    for (auto it = first; it != last; ++it) {
        if (it->second == index) {
            parentOrder_.erase(it);
            break;
        }
    }
}

// Jumps to the first entry with an equal name by binary search, then walks the run of equal names
// until the folder matches. The comparison must be the one insertIntoOrders sorts by. The name is
// cut to 259 bytes first, the most an entry keeps on disk.
int32_t TDIRManager::Find(int32_t parentID, std::string_view name) const {
    std::string_view key = name.substr(0, TDirectoryElement::MaxNameLength);
    auto first = std::lower_bound(nameOrder_.begin(), nameOrder_.end(), key,
                                  [this](int32_t a, std::string_view k) {
                                      return compareAnsiText(Item(a).FileName, k, true) < 0;
                                  });
    for (auto it = first; it != nameOrder_.end(); ++it) {
        if (compareAnsiText(Item(*it).FileName, key, true) != 0)
            break;
        if (Item(*it).ParentID == parentID)
            return *it;
    }
    return -1;
}

std::vector<int32_t> TDIRManager::Children(int32_t parentID) const {
    std::vector<int32_t> children;
    auto [first, last] = parentOrder_.equal_range(parentID);
    for (auto it = first; it != last; ++it)
        children.push_back(it->second);
    // A multimap keeps equal keys in the order they were inserted, and WriteItem inserts anew.
    // After entry 2 of a folder with 2 and 5 is rewritten the range reads 5, 2; sorting restores
    // entry order.
    std::sort(children.begin(), children.end());
    return children;
}

// Writes the E entries of a directory page from memory, slots beyond the last entry zero.
int TDIRManager::savePage(int32_t pageIndex, int32_t nextPageNo) {
    const int32_t perPage = EntriesPerPage();
    std::vector<uint8_t> data(size_t(perPage) * TDirectoryElement::Size, 0);
    for (int32_t slot = 0; slot < perPage; ++slot) {
        int32_t index = pageIndex * perPage + slot;
        if (index < Count())
            Item(index).Store(data.data() + size_t(slot) * TDirectoryElement::Size);
    }
    // The header is built afresh, so the caller has to pass the link to the next page; a wrong one
    // would cut the chain here. A result other than 0 means the write failed.
    TPageHeader header;
    header.NextPageNo = nextPageNo;
    header.PageType = ptDirectory;
    header.EncType = pages_.Header().EncMethod != 0;
    return pages_.WritePage(pageNumbers_[size_t(pageIndex)], header, data.data(), data.size(),
                            key_);
}

void TDIRManager::WriteItem(int32_t index, const TDirectoryElement& entry) {
    // Out of the orders, replace, back in: each step relies on the one before. An entry that is
    // now deleted is left out by the insert, and its open count starts from 0 for the next user of
    // the slot.
    removeFromOrders(index);
    entries_[size_t(index)] = entry;
    if (entry.IsDeleted)
        openCounts_[size_t(index)] = 0;
    insertIntoOrders(index);
    // With 7 entries a page, index 17 is on page index 2 at slot 3.
    int32_t pageIndex = index / EntriesPerPage();
    int32_t pageNo = pageNumbers_[size_t(pageIndex)];
    TPageHeader header;
    if (pages_.ReadPageHeader(pageNo, header) != 0)
        pageError("TDIRManager.WriteItem - can not load  page, pageNo = ", pageNo);
    if (savePage(pageIndex, header.NextPageNo) != 0)
        pageError("TDIRManager.WriteItem - can not save page, pageNo = ", pageNo);
}

int32_t TDIRManager::AddItem(const TDirectoryElement& entry) {
    // Reusing a deleted slot leaves the element count and the page chain as they are, so the
    // header need not be saved.
    for (int32_t i = 0; i < Count(); ++i) {
        if (Item(i).IsDeleted) {
            WriteItem(i, entry);
            return i;
        }
    }
    auto& h = pages_.Header();
    const int32_t perPage = EntriesPerPage();
    // True when all slots are taken, such as 14 entries on 2 pages of 7, and also for a directory
    // that has no page yet (0 == 0).
    if (int64_t(h.DIRPageCount) * perPage == Count()) {
        int32_t start = pageNumbers_.empty() ? h.HDRPageCount : pageNumbers_.back() + 1;
        // The first pages may share extents with other data. From ExtentPageCount pages on,
        // uniform extents are asked for: with 8 pages an extent, that starts with the ninth page.
        bool uniform = h.DIRPageCount >= h.ExtentPageCount;
        std::vector<int32_t> got;
        // Nothing in the directory has changed yet, so a failure here leaves it as it was.
        if (!freeSpace_.GetPages(1, start, uniform, got))
            return NoFreePages;
        if (pageNumbers_.empty()) {
            h.DIRFirstPageNo = got[0];
        } else {
            int32_t last = pageNumbers_.back();
            TPageHeader header;
            if (pages_.ReadPageHeader(last, header) != 0)
                pageError("TDIRManager.AddItem - can not load last page, pageNo = ", last);
            header.NextPageNo = got[0];
            if (pages_.WritePageHeader(last, header) != 0)
                pageError("TDIRManager.AddItem - can not save last page, pageNo = ", last);
        }
        pageNumbers_.push_back(got[0]);
        ++h.DIRPageCount;
    }
    int32_t index = Count();
    entries_.push_back(entry);
    openCounts_.push_back(0);
    ++h.DIRElementsCount;
    insertIntoOrders(index);
    int32_t pageIndex = index / perPage;
    int32_t pageNo = pageNumbers_[size_t(pageIndex)];
    // An entry at slot 0 opens its page, so there is no link to keep and -1 ends the chain. For
    // other slots the link is read back from the page.
    int32_t next = -1;
    TPageHeader header;
    if (index % perPage != 0) {
        if (pages_.ReadPageHeader(pageNo, header) != 0)
            pageError("TDIRManager.AddItem - can not load  page, pageNo = ", pageNo);
        next = header.NextPageNo;
    }
    if (savePage(pageIndex, next) != 0)
        pageError("TDIRManager.AddItem - can not save page, pageNo = ", pageNo);
    // Saved last, so that the new counts are written from here only once the entry's page is on
    // disk.
    pages_.SaveHeader();
    return index;
}

} // namespace korvane::legacy
