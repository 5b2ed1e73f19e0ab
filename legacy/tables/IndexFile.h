#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::legacy {

// Index options as callers pass them and as the index file stores them.
enum TLegacyIndexOption : std::uint8_t {
    ixPrimary = 1,
    ixUnique = 2,
    ixDescending = 4,
    ixCaseInsensitive = 8,
};

// One index of a table. Field numbers count from 0; -1 stands for the row id.
struct LegacyIndexDef {
    std::string name;
    std::vector<std::int32_t> fields;
    std::vector<bool> descendingFields;
    std::vector<bool> caseInsensitiveFields;
    bool ignoreCase = false;
    bool descending = false;
    std::uint8_t options = 0;

    bool unique() const { return (options & (ixPrimary | ixUnique)) != 0; }
    bool automatic() const { return !name.empty() && name[0] == '@'; }
    bool fieldDescending(std::size_t i) const {
        return descendingFields[i] || descending || (options & ixDescending) != 0;
    }
    bool fieldCaseInsensitive(std::size_t i) const {
        return caseInsensitiveFields[i] || ignoreCase || (options & ixCaseInsensitive) != 0;
    }
};

// The ".idx" file of a table:
//   header (16 bytes): int32 state (the table state the orders belong to), int32 indexCount,
//                      float64 version
//   per index: name [256, or 21 up to version 4.499], int32 n (1 .. 10 * (fieldCount+1)^2),
//              n int32 field numbers, ceil(n/8) bytes of descending flags, ceil(n/8) bytes
//              of case-insensitive flags (bit i mod 8 of byte i div 8), uint8 ignoreCase,
//              uint8 descending, uint8 options (only above version 2.199)
//   per index, in the same order: recordCount int32 record numbers in index order
struct IndexFileContents {
    std::int32_t state = 0;
    std::vector<LegacyIndexDef> indexes;
    // One order per index when all were present and each is a permutation of the records;
    // empty otherwise.
    std::vector<std::vector<std::int32_t>> orders;
    // The definitions were missing or damaged; indexes holds none of them.
    bool definitionsLost = false;
    // How many of the definitions read before any damage had automatic ("@") names.
    int automaticNamesRead = 0;
};

IndexFileContents decodeIndexFile(const std::vector<unsigned char>& bytes, std::int32_t fieldCount,
                                  std::int32_t recordCount);
std::vector<unsigned char> encodeIndexFile(std::int32_t state, double version,
                                           const std::vector<LegacyIndexDef>& indexes,
                                           const std::vector<std::vector<std::int32_t>>& orders);

// The automatic indexes of a table with these field names: one per field, "@" and its
// name, in field order.
std::vector<LegacyIndexDef> automaticIndexes(const std::vector<std::string>& fieldNames);
LegacyIndexDef makeIndexDef(const std::string& name, std::vector<std::int32_t> fields,
                            std::uint8_t options);

} // namespace korvane::legacy
