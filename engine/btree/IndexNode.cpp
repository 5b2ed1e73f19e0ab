#include "engine/btree/IndexNode.h"

#include <cstring>

namespace korvane::engine {

void IndexNode::format(bool root, bool leaf, uint16_t keySize) {
    uint8_t* d = page_->data();
    std::memset(d, 0, kHeaderSize);
    d[0] = root ? 1 : 0;
    d[1] = leaf ? 1 : 0;
    writeLE<int32_t>(d + 2, -1);
    writeLE<int32_t>(d + 6, -1);
    d[10] = 1;
    writeLE<uint16_t>(d + 12, keySize);
    page_->markDirty();
}

void IndexNode::setLeftSibling(int32_t pageNo) {
    writeLE<int32_t>(page_->data() + 2, pageNo);
    page_->markDirty();
}

void IndexNode::setRightSibling(int32_t pageNo) {
    writeLE<int32_t>(page_->data() + 6, pageNo);
    page_->markDirty();
}

void IndexNode::setCount(uint32_t n) {
    writeLE<uint16_t>(page_->data() + 14, static_cast<uint16_t>(n));
    page_->markDirty();
}

void IndexNode::setKey(uint32_t i, const uint8_t* key) {
    std::memmove(entry(i), key, keySize());
    page_->markDirty();
}

void IndexNode::clearKey(uint32_t i) {
    std::memset(entry(i), 0, keySize());
    page_->markDirty();
}

void IndexNode::setRef(uint32_t i, const uint8_t* ref) {
    std::memmove(entry(i) + keySize(), ref, refSize());
    page_->markDirty();
}

void IndexNode::insertEntry(uint32_t i, const uint8_t* entryBytes) {
    uint32_t n = count();
    std::memmove(entry(i + 1), entry(i), (n - i) * entrySize());
    std::memcpy(entry(i), entryBytes, entrySize());
    setCount(n + 1);
}

void IndexNode::removeEntry(uint32_t i) {
    uint32_t n = count();
    std::memmove(entry(i), entry(i + 1), (n - i - 1) * entrySize());
    setCount(n - 1);
}

void IndexNode::appendEntries(const IndexNode& from, uint32_t first, uint32_t n) {
    uint32_t at = count();
    std::memcpy(entry(at), from.entry(first), n * entrySize());
    setCount(at + n);
}

} // namespace korvane::engine
