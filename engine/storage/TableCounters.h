#pragma once

#include <cstdint>
#include <vector>

namespace korvane::engine {

// A change counter after one more change (the header's State, a table's state): it wraps
// to 0 after the largest value, so that it never overflows and still differs from the last.
inline int32_t nextChangeState(int32_t state) {
    return state == INT32_MAX ? 0 : state + 1;
}

// A table's counters file content (its "most updated" data), uncompressed:
//   count of auto-increment counters (int32), that many last values (int64 each),
//   table state (int32, incremented when the table changes), record count (int32).
struct TABSTableCounters {
    std::vector<int64_t> autoIncValues;
    int32_t tableState = 0;
    int32_t recordCount = 0;

    std::vector<uint8_t> toBytes() const;
    // Native error 20300 when the content is too short for what it announces.
    static TABSTableCounters fromBytes(const std::vector<uint8_t>& bytes);
    bool operator==(const TABSTableCounters&) const = default;
};

} // namespace korvane::engine
