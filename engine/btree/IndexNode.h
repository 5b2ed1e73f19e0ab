#pragma once

#include "engine/storage/Page.h"

#include <cstdint>

namespace korvane::engine {

// One node of a B+-tree: the data area of an index page (page type 12).
//   0  1  is root (0/1)
//   1  1  is leaf (0/1)
//   2  4  left sibling page number, -1 if none
//   6  4  right sibling page number, -1 if none
//  10  1  has keys (1)
//  11  1  has suffixes (0: never written)
//  12  2  key size per entry
//  14  2  entry count
//  16  2  page prefix size (0: never written)
//  18     entries: key (key size bytes), then a reference: in a leaf the tree's leaf
//         reference, in an inner node the child's page number (4 bytes).
class IndexNode {
public:
    static constexpr uint32_t kHeaderSize = 18;
    static constexpr uint32_t kChildRefSize = 4;
    // Where the header's fields lie.
    static constexpr uint32_t kIsRootAt = 0, kIsLeafAt = 1, kLeftSiblingAt = 2, kRightSiblingAt = 6,
                              kHasKeysAt = 10, kSuffixesFlagAt = 11, kKeySizeAt = 12, kCountAt = 14,
                              kPrefixSizeAt = 16;

    // The node reads the page as the store handed it out and takes the session's own copy
    // from the store at its first change.
    IndexNode(PageStore& store, PagePtr page, uint32_t leafRefSize)
        : store_(&store), page_(std::move(page)), leafRef_(leafRefSize) {}

    void format(bool root, bool leaf, uint16_t keySize);

    int32_t pageNo() const { return page_->pageNo(); }
    const uint8_t* data() const { return page_->data(); }
    bool isRoot() const { return page_->data()[kIsRootAt] != 0; }
    bool isLeaf() const { return page_->data()[kIsLeafAt] != 0; }
    int32_t leftSibling() const { return readLE<int32_t>(page_->data() + kLeftSiblingAt); }
    int32_t rightSibling() const { return readLE<int32_t>(page_->data() + kRightSiblingAt); }
    uint16_t keySize() const { return readLE<uint16_t>(page_->data() + kKeySizeAt); }
    uint32_t count() const { return readLE<uint16_t>(page_->data() + kCountAt); }
    // Fields this format never writes: a node that sets them is not one the tree can read.
    uint8_t suffixesFlag() const { return page_->data()[kSuffixesFlagAt]; }
    uint16_t prefixSize() const { return readLE<uint16_t>(page_->data() + kPrefixSizeAt); }

    void setLeftSibling(int32_t pageNo);
    void setRightSibling(int32_t pageNo);
    void setCount(uint32_t n);

    uint32_t refSize() const { return isLeaf() ? leafRef_ : kChildRefSize; }
    uint32_t entrySize() const { return keySize() + refSize(); }
    uint32_t capacity() const {
        return entrySize() == 0 ? 0 : (page_->dataSize() - kHeaderSize) / entrySize();
    }
    // Below half of the entry space: a candidate for merging.
    bool isUnderfull() const { return count() * entrySize() * 2 < page_->dataSize() - kHeaderSize; }

    const uint8_t* entry(uint32_t i) const { return page_->data() + kHeaderSize + i * entrySize(); }
    const uint8_t* key(uint32_t i) const { return entry(i); }
    const uint8_t* ref(uint32_t i) const { return entry(i) + keySize(); }
    int32_t child(uint32_t i) const { return readLE<int32_t>(ref(i)); }

    void setKey(uint32_t i, const uint8_t* key);
    void clearKey(uint32_t i);
    void setRef(uint32_t i, const uint8_t* ref);
    // Opens a gap at i and copies one entry (entrySize bytes) into it. The caller checks room.
    void insertEntry(uint32_t i, const uint8_t* entryBytes);
    void removeEntry(uint32_t i);
    // Appends n entries taken from another node of the same kind.
    void appendEntries(const IndexNode& from, uint32_t first, uint32_t n);

private:
    uint8_t* writable();
    uint8_t* writableEntry(uint32_t i) { return writable() + kHeaderSize + i * entrySize(); }

    PageStore* store_;
    PagePtr page_;
    uint32_t leafRef_;
};

} // namespace korvane::engine
