/*
 * Edits one index page in place. Every change passes through writable(), which makes sure the page
 * may be written and marks it dirty. Entries are packed without gaps, their offsets computed from
 * the key size and leaf flag in the header, so format() has to run before entries go into a new
 * page.
 */
#include "engine/btree/IndexNode.h"

#include <cstring>

namespace korvane::engine {

// Replacing page_ means that pointers taken earlier from data(), key() or ref() may still show the
// previous copy.
uint8_t* IndexNode::writable() {
    if (page_->isShared())
        page_ = store_->editPage(page_->pageNo(), PageType::TableIndex);
    page_->markDirty();
    return page_->writableData();
}

void IndexNode::format(bool root, bool leaf, uint16_t keySize) {
    uint8_t* d = writable();
    std::memset(d, 0, kHeaderSize);
    d[kIsRootAt] = root ? 1 : 0;
    d[kIsLeafAt] = leaf ? 1 : 0;
    writeLE<int32_t>(d + kLeftSiblingAt, -1);
    writeLE<int32_t>(d + kRightSiblingAt, -1);
    d[kHasKeysAt] = 1;
    writeLE<uint16_t>(d + kKeySizeAt, keySize);
}

void IndexNode::setLeftSibling(int32_t pageNo) {
    writeLE<int32_t>(writable() + kLeftSiblingAt, pageNo);
}

void IndexNode::setRightSibling(int32_t pageNo) {
    writeLE<int32_t>(writable() + kRightSiblingAt, pageNo);
}

void IndexNode::setCount(uint32_t n) {
    writeLE<uint16_t>(writable() + kCountAt, static_cast<uint16_t>(n));
}

void IndexNode::setKey(uint32_t i, const uint8_t* key) {
    std::memmove(writableEntry(i), key, keySize());
}

void IndexNode::clearKey(uint32_t i) {
    std::memset(writableEntry(i), 0, keySize());
}

void IndexNode::setRef(uint32_t i, const uint8_t* ref) {
    std::memmove(writableEntry(i) + keySize(), ref, refSize());
}

// With 5 entries and i = 2, entries 2 to 4 move to 3 to 5; i equal to the count appends.
void IndexNode::insertEntry(uint32_t i, const uint8_t* entryBytes) {
    uint32_t n = count();
    std::memmove(writableEntry(i + 1), entry(i), size_t{n - i} * entrySize());
    std::memcpy(writableEntry(i), entryBytes, entrySize());
    setCount(n + 1);
}

// Needs i below the count, since n - i - 1 is unsigned and would wrap.
void IndexNode::removeEntry(uint32_t i) {
    uint32_t n = count();
    std::memmove(writableEntry(i), entry(i + 1), size_t{n - i - 1} * entrySize());
    setCount(n - 1);
}

void IndexNode::appendEntries(const IndexNode& from, uint32_t first, uint32_t n) {
    uint32_t at = count();
    std::memcpy(writableEntry(at), from.entry(first), size_t{n} * entrySize());
    setCount(at + n);
}

} // namespace korvane::engine
