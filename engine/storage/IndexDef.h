#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::engine {

enum class TABSIndexType : uint8_t { itBTree = 0 };

struct TABSIndexColumn {
    // Bytes of a long value kept in the key unless the definition says otherwise.
    static constexpr uint32_t kDefaultMaxIndexedSize = 20;

    std::string fieldName;
    bool descending = false;
    bool caseInsensitive = false;
    uint32_t maxIndexedSize = kDefaultMaxIndexedSize;
};

// An index as the table's definitions hold it. Temporary indexes are never stored.
struct TABSIndexDef {
    std::string name;
    int32_t objectId = -1;
    TABSIndexType indexType = TABSIndexType::itBTree;
    bool unique = false;
    bool primary = false;
    bool temporary = false;
    int32_t rootPageNo = -1;
    std::vector<TABSIndexColumn> columns;
};

enum class TABSSearchCondition { scEqual, scLower, scGreater, scLowerEqual, scGreaterEqual };

} // namespace korvane::engine
