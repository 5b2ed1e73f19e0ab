/*
 * Holds index pages in a vector whose subscript is the page number. Removing a page empties its
 * slot but keeps the vector's length, so other pages keep their numbers, and addPage fills empty
 * slots before it grows the vector.
 */
#include "engine/btree/TemporaryPageStore.h"

#include "engine/errors/ABSException.h"
#include "engine/errors/NativeErrors.h"

#include <string>

namespace korvane::engine {

PagePtr TemporaryPageStore::getPage(int32_t pageNo, PageType expected) {
    // A freed slot holds null, so its number is rejected just like one out of range.
    if (pageNo < 0 || pageNo >= static_cast<int32_t>(pages_.size()) || !pages_[pageNo] ||
        pages_[pageNo]->pageType() != expected)
        raise<nativeError::IndexPageNo>(pageNo);
    return pages_[pageNo];
}

PagePtr TemporaryPageStore::addPage(PageType type, int32_t objectId) {
    int32_t pageNo;
    if (!freePages_.empty()) {
        // After pages 5 and 2 are freed, the next page gets number 2.
        pageNo = *freePages_.begin();
        freePages_.erase(freePages_.begin());
    } else {
        pageNo = static_cast<int32_t>(pages_.size());
        pages_.emplace_back();
    }
    auto page = std::make_shared<Page>(pageNo, pageDataSize_ + kPageHeaderSize);
    page->setPageType(type);
    page->setObjectId(objectId);
    page->setNextPageNo(-1);
    page->markDirty();
    pages_[pageNo] = page;
    return page;
}

void TemporaryPageStore::removePage(int32_t pageNo) {
    if (pageNo < 0 || pageNo >= static_cast<int32_t>(pages_.size()) || !pages_[pageNo])
        raise<nativeError::IndexPageNo>(pageNo);
    pages_[pageNo].reset();
    freePages_.insert(pageNo);
}

} // namespace korvane::engine
