#pragma once

// The engine's own access to a table of an open database, below the dataset classes:
// what TABSTable is built on and what the SQL executor uses.
//
//   TABSDatabase& db = ...;                     // connected
//   auto table = db.OpenTableData("Passwords"); // shared by everything on this database
//   TABSTableCursor cursor(*table);
//   cursor.SetIndexName("Site_ndx");            // or leave empty for natural order
//   for (bool on = cursor.First(); on; on = cursor.Next())
//       use(loadRecordValues(table->Layout(), cursor.Record().data()));
//
// Changes go through TABSDatabase::ApplyChange (one commit per call) or between
// StartTransaction and Commit/Rollback (one commit for the whole batch):
//
//   db.StartTransaction();
//   try {
//       for (...) db.ApplyChange([&] { table->InsertRecord(record.data()); });
//       db.Commit();
//   } catch (...) { db.Rollback(); throw; }
//
// A change that fails inside ApplyChange outside a transaction is cancelled at once; every
// table object of the database then re-reads its state. Constraint errors arrive as
// EABSException (30319, 30320, 30026, 30330); a dataset wraps them as EABSEngineError -8.
//
// Values: RecordValues.h converts between UTF-8 field values and records. Creating,
// dropping, renaming and copying tables: TableStructure.h. Table objects must be released
// before the database closes.

#include "engine/index/TableIndexes.h"
#include "engine/records/RecordLayout.h"
#include "engine/records/RecordManager.h"
#include "engine/storage/DatabaseFile.h"
#include "engine/storage/StorageSession.h"
#include "engine/storage/TableDefinitions.h"
#include "engine/storage/TableListFile.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::engine {

// One table's records, indexes and constraints over a session's pages, with its counters
// and definitions kept in memory and written back by Save.
class TABSTableData {
public:
    TABSTableData(PageStore& store, TABSTableListItem item);
    TABSTableData(const TABSTableData&) = delete;
    TABSTableData& operator=(const TABSTableData&) = delete;

    const std::string& Name() const { return item_.tableName; }
    const TABSTableListItem& Item() const { return item_; }
    const TABSTableDefinitions& Definitions() const { return definitions_; }
    const TABSRecordLayout& Layout() const { return *layout_; }
    TABSRecordManager& Records() { return *records_; }
    TABSTableIndexes& Indexes() { return *indexes_; }
    uint32_t RecordCount() const { return records_->recordCount(); }
    // Moves on at every change of a record and every re-read of the table's state: a record
    // read while it stood still is as stored.
    uint64_t Generation() const { return generation_; }

    // The index of that name (without case), or null.
    TABSBTreeIndex* FindIndex(std::string_view name) const;
    // The first index whose leading columns are exactly these fields (without case).
    TABSBTreeIndex* FindIndexForFields(const std::vector<std::string>& fields) const;

    // A record of this table with every field null.
    std::vector<uint8_t> NewRecord() const { return layout_->newRecord(); }
    bool ReadRecord(TABSPageItemID id, uint8_t* dest) const {
        return records_->readRecord(id, dest);
    }

    // Changes; constraints are checked first and a refused record changes nothing.
    // Update and delete of a record that is gone raise EABSEngineError -6 / -7.
    TABSPageItemID InsertRecord(const uint8_t* record);
    void UpdateRecord(TABSPageItemID id, const uint8_t* record);
    void DeleteRecord(TABSPageItemID id);

    // Builds an index over the existing records, with its key constraint; a unique or
    // primary index over duplicate values is refused (30320 / 30319). objectId is taken
    // from the session.
    void AddIndex(StorageSession& session, TABSIndexDef def);
    // Frees the index's pages and removes it from the definitions together with the key
    // constraint it carried. Native error 20050 when the table has no index of that name.
    void DropIndex(std::string_view name);
    // Builds the index afresh over the records, in the order the collation now in force
    // gives; its definition and constraint stay as they are.
    void RebuildIndex(std::string_view name);

    // Writes the counters (and the definitions when they changed) into the session.
    void Save();
    // Re-reads the definitions and counters, after the session's changes were dropped.
    void Reload();

    // The problems of the records and indexes, and every page they own: what the
    // database's integrity check adds for this table.
    static void CheckContents(PageStore& store, const TABSTableListItem& item,
                              std::vector<int32_t>& pages, std::vector<std::string>& problems);

private:
    void build();

    PageStore& store_;
    TABSTableListItem item_;
    TABSTableDefinitions definitions_;
    TABSTableCounters counters_;
    std::unique_ptr<TABSRecordLayout> layout_;
    std::unique_ptr<TABSRecordManager> records_;
    std::unique_ptr<TABSTableIndexes> indexes_;
    bool countersChanged_ = false;
    bool definitionsChanged_ = false;
    uint64_t generation_ = 0;
};

// The field definitions a table's record layout is made of.
std::vector<TABSFieldDef> recordFields(const TABSTableDefinitions& definitions);

// A position in a table, in natural order or in the order of one index. The cursor
// remembers the record it stands on (its address and a copy of its bytes), so it finds its
// place again after changes; after its record is deleted it stands in the gap the record
// left: Next gives the record after, Prior the one before.
class TABSTableCursor {
public:
    explicit TABSTableCursor(TABSTableData& table) : table_(&table) {}
    // The record's bytes hold deciphered values: wiped wherever a copy is let go.
    TABSTableCursor(const TABSTableCursor&) = default;
    TABSTableCursor& operator=(const TABSTableCursor& other);
    ~TABSTableCursor();

    TABSTableData& Table() const { return *table_; }
    // Empty name: natural order. Keeps the current record. Unknown name: native error 20050.
    void SetIndexName(const std::string& indexName);
    const std::string& IndexName() const { return indexName_; }
    TABSBTreeIndex* Index() const;

    // Each returns true when it lands on a record; otherwise the cursor stays where it was.
    bool First();
    bool Last();
    bool Next();
    bool Prior();
    // The record under the cursor as stored: read again only when the table changed since
    // the cursor read it; false when the cursor is on none or the record is gone.
    bool Current();
    bool GotoRecord(TABSPageItemID id);
    // 1-based number in the cursor's order.
    bool SeekRecNo(uint32_t recNo);
    uint32_t RecNo() const;

    // Index order only: the first record whose leading partCount key fields equal those of
    // keyRecord.
    bool FindKey(const uint8_t* keyRecord, int partCount);
    // Index order only: the first (forward) or last record meeting start (and end).
    bool FindRange(bool forward, const TABSSearchBound& start,
                   const TABSSearchBound* end = nullptr);

    bool OnRecord() const { return state_ == State::On; }
    TABSPageItemID RecordID() const { return id_; }
    const std::vector<uint8_t>& Record() const { return record_; }
    // Before the first record (First of a Next loop).
    void Reset() { state_ = State::BeforeFirst; }
    // After the last record (Prior loop).
    void ResetToEnd() { state_ = State::AfterLast; }
    // The record under the cursor was deleted: stand in its gap.
    void LeaveRecord();
    // Stand on a record just stored, whose bytes are those given: a record is stored as it
    // is handed in, so it is not read back.
    void Land(TABSPageItemID id, std::vector<uint8_t> record);

private:
    enum class State { BeforeFirst, AfterLast, On, Gap };
    bool land(TABSPageItemID id);
    // Stands on the entry's record: read, unless its bytes are given.
    bool landAt(BTreePosition position, std::vector<uint8_t> record = {});
    BTreePosition here(const TABSBTreeIndex& index) const;
    void replaceRecord(std::vector<uint8_t> record);

    TABSTableData* table_;
    std::string indexName_;
    State state_ = State::BeforeFirst;
    TABSPageItemID id_;
    std::vector<uint8_t> record_;
    // The table's generation when record_ was read.
    uint64_t readAt_ = 0;
};

} // namespace korvane::engine
