#pragma once

#include "engine/index/RecordIndex.h"
#include "engine/records/RecordManager.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::engine {

// A required field: posting a null in it fails with 30026.
struct TABSNotNullConstraint {
    std::string name;
    int fieldNo = -1;
};

// "C_PK$<field>..." for a primary index, "C_Unique$<field>..." for a unique one, else "".
std::string keyConstraintName(const TABSIndexDef& def);

// The indexes of one table and the constraints checked when a record is posted. Record
// changes made through it reach the record manager and every index, after the checks.
class TABSTableIndexes {
public:
    explicit TABSTableIndexes(TABSRecordManager& records) : records_(records) {}

    TABSRecordManager& records() { return records_; }
    const TABSRecordManager& records() const { return records_; }
    // Reads records for the indexes' full-value comparisons.
    TABSRecordReader reader() const;

    // Creates an index over the existing records (no uniqueness check); def.objectId must
    // be set. Returns it; def().rootPageNo is what the definitions store. Refuses an empty
    // name (20046), no columns (20047), a missing field (20050), a name in use (20022).
    TABSBTreeIndex& createIndex(PageStore& store, TABSIndexDef def);
    // Adopts an index opened from the definitions.
    TABSBTreeIndex& openIndex(PageStore& store, TABSIndexDef def);
    TABSBTreeIndex* find(std::string_view name) const;
    // Frees the index's pages and forgets it; false if there is none of that name.
    bool dropIndex(std::string_view name);
    const std::vector<std::unique_ptr<TABSBTreeIndex>>& all() const { return indexes_; }

    void setNotNullConstraints(std::vector<TABSNotNullConstraint> constraints) {
        notNull_ = std::move(constraints);
    }

    // Raises the error of the first constraint the record breaks (30026, 30330, 30319,
    // 30320); `self` is the address of the record being changed, if any.
    void checkConstraints(const uint8_t* record, std::optional<TABSPageItemID> self) const;

    // Check, then store and index. Nothing is written when a check fails.
    TABSPageItemID addRecord(const uint8_t* record);
    // False when the slot holds no record.
    bool updateRecord(const uint8_t* record, TABSPageItemID recordID);
    bool deleteRecord(TABSPageItemID recordID);

    // Problems of the records, the record-page index and every index.
    std::vector<std::string> checkIntegrity() const;

private:
    // As above; for a new record, places[i] receives where index i's entry goes when the
    // index is unique and the record passes it.
    void checkConstraints(const uint8_t* record, std::optional<TABSPageItemID> self,
                          std::vector<std::optional<BTree::Descent>>* places) const;

    TABSRecordManager& records_;
    std::vector<std::unique_ptr<TABSBTreeIndex>> indexes_;
    std::vector<TABSNotNullConstraint> notNull_;
};

} // namespace korvane::engine
