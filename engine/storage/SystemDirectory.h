#pragma once

#include "engine/storage/Page.h"

#include <cstdint>
#include <vector>

namespace korvane::engine {

enum class TABSDBFileType : uint8_t {
    dbftUnknown = 0,
    dbftTablesList = 1,
    dbftActiveSessionsList = 2,
};

// One 5-byte entry of the system directory:
//   0  1  FileID (TABSDBFileType)
//   1  4  FirstPageNo (int32)
struct TABSSystemDirectoryListItem {
    static constexpr uint32_t kSize = 5;
    TABSDBFileType fileId = TABSDBFileType::dbftUnknown;
    int32_t firstPageNo = -1;
};

// The system directory: a transacted internal file of page type 4 that always starts at
// page 2, holding the entries of the active-sessions area and the table list.
class SystemDirectory {
public:
    static constexpr int32_t kFirstPageNo = 2;

    static std::vector<TABSSystemDirectoryListItem> Read(PageStore& store);
    static void Write(PageStore& store, const std::vector<TABSSystemDirectoryListItem>& items);
    // The first page of that file, or -1 when the directory has no entry for it.
    static int32_t Find(const std::vector<TABSSystemDirectoryListItem>& items, TABSDBFileType type);
};

} // namespace korvane::engine
