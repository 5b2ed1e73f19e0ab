#pragma once

#include "engine/storage/Page.h"
#include "engine/storage/ShortString.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::engine {

// One 272-byte entry of the table list:
//    0  256  TableName (ShortString, ANSI)
//  256    4  TableID
//  260    4  MetaDataFilePageNo
//  264    4  MostUpdatedFilePageNo
//  268    4  LocksFilePageNo
struct TABSTableListItem {
    static constexpr uint32_t kSize = 272;
    static constexpr uint32_t kTableIdAt = kShortStringWidth;
    static constexpr uint32_t kMetaDataFilePageNoAt = 260;
    static constexpr uint32_t kMostUpdatedFilePageNoAt = 264;
    static constexpr uint32_t kLocksFilePageNoAt = 268;
    std::string tableName;
    int32_t tableId = -1;
    int32_t metaDataFilePageNo = -1;
    int32_t mostUpdatedFilePageNo = -1;
    int32_t locksFilePageNo = -1;
};

// The catalogue: a transacted, uncompressed internal file of page type 6 holding the
// entries in creation order. Names are compared without case (upper-cased in the ANSI
// code page).
class TABSTableListFile {
public:
    TABSTableListFile(PageStore& store, int32_t firstPageNo)
        : store_(store), firstPageNo_(firstPageNo) {}

    static int32_t Create(PageStore& store);

    // Native error 30395 when a table of that name is already listed.
    void AddTable(int32_t tableId, const std::string& name, int32_t locksFilePageNo,
                  int32_t mostUpdatedFilePageNo, int32_t metaDataFilePageNo);
    // The entry, or nothing when no table has that name.
    std::optional<TABSTableListItem> OpenTable(const std::string& name);
    // Native error 30397 when the table is not listed.
    void RemoveTable(const std::string& name);
    void RenameTable(const std::string& name, const std::string& newName);
    bool TableExists(const std::string& name);
    std::vector<std::string> GetTablesList();
    std::vector<TABSTableListItem> Items();

private:
    void store(const std::vector<TABSTableListItem>& items);
    std::vector<TABSTableListItem>::iterator find(std::vector<TABSTableListItem>& items,
                                                  const std::string& name);

    PageStore& store_;
    int32_t firstPageNo_;
};

// Upper case in the Windows-1252 code page.
std::string ansiUpperCase(std::string text);

} // namespace korvane::engine
