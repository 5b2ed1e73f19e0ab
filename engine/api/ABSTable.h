#pragma once

#include "engine/api/ABSDataSet.h"
#include "engine/api/AdvFieldDefs.h"
#include "engine/api/TableAccess.h"
#include "engine/sql/RowFilter.h"
#include "platform/db/IndexDefs.h"

#include <memory>
#include <string>
#include <vector>

namespace korvane::engine {

class TABSDatabase;

// A table of a database as a dataset: its records in natural order or in the order of the
// selected index, and the table's structural operations. Names and values are UTF-8.
class TABSTable : public TABSDataSet {
public:
    TABSTable() = default;
    ~TABSTable() override;

    const std::string& TableName() const { return tableName_; }
    void SetTableName(const std::string& name);
    bool Exclusive() const { return false; }
    // Selecting an index clears the other property; while open the switch is immediate.
    const std::string& IndexName() const { return indexName_; }
    void SetIndexName(const std::string& name);
    const std::string& IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(const std::string& fields);

    db::TIndexDefs& IndexDefs() { return indexDefs_; }
    TABSAdvFieldDefs& RestructureFieldDefs() { return restructureFieldDefs_; }
    db::TIndexDefs& RestructureIndexDefs() { return restructureIndexDefs_; }

    // Whether the table is in the database; any error gives false.
    bool Exists();
    // From FieldDefs, or from the persistent data fields when FieldDefs is empty, and
    // IndexDefs.
    void CreateTable();
    void DeleteTable();
    void AddIndex(const std::string& name, const std::string& fields, db::TIndexOptions options,
                  const std::string& caseInsFields = {}, const std::string& descFields = {});
    // Removes the index and the primary or unique constraint it carried; an open table
    // that browsed in its order goes back to natural order.
    void DeleteIndex(const std::string& name);
    // Exact search on the leading fields of the active index; a miss keeps the position.
    bool FindKey(const std::vector<std::string>& keyValues);
    // Rebuilds the table from RestructureFieldDefs and RestructureIndexDefs, keeping the
    // rows. False with the reasons in log on failure.
    bool RestructureTable(std::string& log);
    // Copies the table with its rows, indexes and constraints under newTableName, into
    // target (this table's database when null).
    void CopyTable(const std::string& newTableName, TABSDatabase* target = nullptr);

protected:
    void cursorOpen() override;
    void cursorClose() override;
    bool cursorFetch(FetchMode mode, db::RecordBuffer& buffer) override;
    void cursorPost(const db::RecordBuffer& buffer, PostMode mode) override;
    void cursorDelete() override;
    db::TBookmark cursorBookmark() override;
    bool cursorGotoBookmark(const db::TBookmark& bookmark) override;
    bool cursorBookmarkValid(const db::TBookmark& bookmark) override;
    int cursorCompareBookmarks(const db::TBookmark& a, const db::TBookmark& b) override;
    int cursorRecNo() override;
    bool cursorSeekRecNo(int recNo) override;
    int cursorRecordCount() override;
    bool cursorReadAt(int recNo, db::RecordBuffer& buffer) override;
    db::TBookmark cursorBookmarkAt(int recNo) override;
    // The filter text is an SQL condition over the table's fields (ABSTableFilter.cpp).
    bool recordMatchesFilter(const db::RecordBuffer& buffer) override;
    void cursorFilterChanged() override;

private:
    void selectIndex();
    void readDefinitions();
    bool visible(const TABSTableCursor& cursor);
    // Moves a copy of the cursor to the visible record at recNo.
    bool seekVisible(TABSTableCursor& cursor, int recNo);
    // The cursor's record written over into (whose texts keep their room).
    void values(const TABSTableCursor& cursor, db::RecordBuffer& into) const;
    // Runs fn with the database connected, closing it again if this call connected it.
    template <typename Fn> auto withDatabase(Fn&& fn);

    std::string tableName_;
    std::string indexName_;
    std::string indexFieldNames_;
    db::TIndexDefs indexDefs_;
    TABSAdvFieldDefs restructureFieldDefs_;
    db::TIndexDefs restructureIndexDefs_;
    std::shared_ptr<TABSTableData> table_;
    std::unique_ptr<TABSTableCursor> cursor_;
    // The filter compiled for the open table; rebuilt when the text, options or table change.
    std::unique_ptr<sql::RowFilter> filter_;
    const TABSTableData* filterTable_ = nullptr;
};

} // namespace korvane::engine
