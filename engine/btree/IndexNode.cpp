/*
 * Edits one index page in place: a header at fixed offsets, then entries packed without gaps. Each
 * change gets its pointer from writable(), which may replace the page the node holds, so pointers
 * taken earlier from key() or ref() may refer to the former page. Positions and room are left to
 * the caller.
 */
#include "engine/btree/IndexNode.h"

#include <cstring>

namespace korvane::engine {

uint8_t* IndexNode::writable() {
    if (page_->isShared())
        page_ = store_->editPage(page_->pageNo(), PageType::TableIndex);
    page_->markDirty();
    return page_->writableData();
}

void IndexNode::format(bool root, bool leaf, uint16_t keySize) {
    uint8_t* d = writable();
    // Only the header is cleared; old entry bytes remain, hidden by the zero count.
    std::memset(d, 0, kHeaderSize);
    d[0] = root ? 1 : 0;
    d[1] = leaf ? 1 : 0;
    writeLE<int32_t>(d + 2, -1);
    writeLE<int32_t>(d + 6, -1);
    d[10] = 1;
    writeLE<uint16_t>(d + 12, keySize);
}

void IndexNode::setLeftSibling(int32_t pageNo) {
    writeLE<int32_t>(writable() + 2, pageNo);
}

void IndexNode::setRightSibling(int32_t pageNo) {
    writeLE<int32_t>(writable() + 6, pageNo);
}

void IndexNode::setCount(uint32_t n) {
    writeLE<uint16_t>(writable() + 14, static_cast<uint16_t>(n));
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

void IndexNode::insertEntry(uint32_t i, const uint8_t* entryBytes) {
    uint32_t n = count();
    // Entries overlap their new places, hence memmove: inserting at 1 among 3 shifts two entries.
    std::memmove(writableEntry(i + 1), entry(i), (n - i) * entrySize());
    std::memcpy(writableEntry(i), entryBytes, entrySize());
    setCount(n + 1);
}

void IndexNode::removeEntry(uint32_t i) {
    uint32_t n = count();
    // Needs i below the count, or the unsigned length wraps; removing the last entry moves
    // nothing.
    std::memmove(writableEntry(i), entry(i + 1), (n - i - 1) * entrySize());
    setCount(n - 1);
}

void IndexNode::appendEntries(const IndexNode& from, uint32_t first, uint32_t n) {
    uint32_t at = count();
    std::memcpy(writableEntry(at), from.entry(first), n * entrySize());
    setCount(at + n);
}

} // namespace korvane::engine
