#pragma once

#include "engine/storage/Page.h"

#include <set>
#include <vector>

namespace korvane::engine {

// Pages kept in memory only: the page store of a table's temporary indexes, which never
// reach the database file. Freed page numbers are reused lowest first.
class TemporaryPageStore : public PageStore {
public:
    static constexpr uint32_t kTemporaryPageDataSize = 4096;

    explicit TemporaryPageStore(uint32_t pageDataSize = kTemporaryPageDataSize)
        : pageDataSize_(pageDataSize) {}

    uint32_t pageDataSize() const override { return pageDataSize_; }
    PagePtr getPage(int32_t pageNo, PageType expected) override;
    PagePtr findPage(int32_t pageNo) override {
        bool held = pageNo >= 0 && pageNo < static_cast<int32_t>(pages_.size()) && pages_[pageNo];
        return held ? pages_[pageNo] : nullptr;
    }
    // Its pages are its own: none is shared.
    PagePtr editPage(int32_t pageNo, PageType expected) override {
        return getPage(pageNo, expected);
    }
    PagePtr addPage(PageType type, int32_t objectId) override;
    void removePage(int32_t pageNo) override;

    size_t pagesInUse() const { return pages_.size() - freePages_.size(); }

private:
    uint32_t pageDataSize_;
    std::vector<PagePtr> pages_;
    std::set<int32_t> freePages_;
};

} // namespace korvane::engine
