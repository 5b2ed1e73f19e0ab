#pragma once

#include "engine/records/RecordLayout.h"

#include <cstdint>
#include <vector>

namespace korvane::engine {

// Records of one layout kept packed in one buffer, in the order they were added: the null
// bitmap, then each non-null field, text only up to its end (u16 length first), any other
// field whole. A scan that hands its rows out in another order than it reads the pages keeps
// them here and makes each row as it hands it out, so that the rows neighbouring in that
// order are made one after the other and lie side by side in memory.
class PackedRecords {
public:
    explicit PackedRecords(const TABSRecordLayout& layout) : layout_(layout) {}

    void reserve(size_t records) { starts_.reserve(records); }
    void append(const uint8_t* record);
    size_t size() const { return starts_.size(); }
    // Writes record i back into record (the layout's size): the same field values as added;
    // the bytes past a text's end and those of null fields are left as they were.
    void unpack(size_t i, uint8_t* record) const;
    // Asks for record i to be brought into the processor's cache: rows handed out in another
    // order than they were added would otherwise wait on memory one by one.
    void prefetch(size_t i) const;

private:
    const TABSRecordLayout& layout_;
    std::vector<uint8_t> bytes_;
    std::vector<size_t> starts_;
};

} // namespace korvane::engine
