/*
 * Keeps a table's indexes in step with its records and refuses records that break a null or
 * uniqueness rule. New and changed records pass checkConstraints before anything is written. The
 * order of the writes matters after that: an added record is stored first because its entries need
 * its address, while a changed or deleted one has its entries moved or removed before the stored
 * bytes change. The indexes are given a reader onto the same record manager, so what they compare
 * depends on what is stored at that moment.
 */
#include "engine/index/TableIndexes.h"

#include "engine/errors/ABSException.h"
#include "engine/errors/NativeErrors.h"
#include "platform/os/Collation.h"
#include "platform/os/Secret.h"

#include <algorithm>

namespace korvane::engine {

std::string keyConstraintName(const TABSIndexDef& def) {
    if (!def.primary && !def.unique)
        return {};
    // Primary wins when both flags are set: a primary index on ID and Name gives "C_PK$ID$Name".
    std::string name = def.primary ? "C_PK" : "C_Unique";
    for (const auto& column : def.columns)
        name += "$" + column.fieldName;
    return name;
}

// The function holds a pointer to the record manager, not to this object, so the record manager
// must outlive every index that was given the reader.
TABSRecordReader TABSTableIndexes::reader() const {
    const TABSRecordManager* records = &records_;
    return [records](TABSPageItemID id, uint8_t* dest) { return records->readRecord(id, dest); };
}

TABSBTreeIndex& TABSTableIndexes::createIndex(PageStore& store, TABSIndexDef def) {
    if (def.name.empty())
        raise<nativeError::InvalidIndexName>(def.name.c_str());
    if (def.columns.empty())
        raise<nativeError::NoIndexField>("");
    if (find(def.name))
        raise<nativeError::IndexExists>(def.name.c_str());
    // The refusals above come first, so a rejected definition allocates no pages. After this line
    // def has been moved from and must not be read.
    auto index = TABSBTreeIndex::create(store, records_.layout(), std::move(def), reader());
    index->addExistingRecords(records_);
    // The index joins the list only once it is filled; if filling raises an error, find and the
    // record changes never see it.
    indexes_.push_back(std::move(index));
    return *indexes_.back();
}

// Unlike createIndex, this neither checks the definition nor adds entries: the tree is taken as it
// stands under def.rootPageNo.
TABSBTreeIndex& TABSTableIndexes::openIndex(PageStore& store, TABSIndexDef def) {
    indexes_.push_back(
        std::make_unique<TABSBTreeIndex>(store, records_.layout(), std::move(def), reader()));
    return *indexes_.back();
}

// The pointer stays good while other indexes are added, since the vector owns each index through a
// unique_ptr, and ends when that index is dropped.
TABSBTreeIndex* TABSTableIndexes::find(std::string_view name) const {
    for (const auto& index : indexes_)
        if (compareTextIgnoringAsciiCase(index->def().name, name) == 0)
            return index.get();
    return nullptr;
}

bool TABSTableIndexes::dropIndex(std::string_view name) {
    auto it = std::find_if(indexes_.begin(), indexes_.end(), [&](const auto& index) {
        return compareTextIgnoringAsciiCase(index->def().name, name) == 0;
    });
    if (it == indexes_.end())
        return false;
    (*it)->drop();
    // Destroys the index object, so pointers from find and references from createIndex to it end
    // here, and later indexes move down one position.
    indexes_.erase(it);
    return true;
}

void TABSTableIndexes::checkConstraints(const uint8_t* record,
                                        std::optional<TABSPageItemID> self) const {
    checkConstraints(record, self, nullptr);
}

void TABSTableIndexes::checkConstraints(const uint8_t* record, std::optional<TABSPageItemID> self,
                                        std::vector<std::optional<BTree::Descent>>* places) const {
    const TABSRecordLayout& layout = records_.layout();
    for (const auto& constraint : notNull_)
        if (layout.isNull(record, constraint.fieldNo))
            raise<nativeError::NotNull>(constraint.name.c_str(),
                                        layout.field(constraint.fieldNo).name.c_str());
    // Runs over all primary indexes before any uniqueness search, so a null key part is reported
    // as such even if an earlier unique index would also refuse the record.
    for (const auto& index : indexes_) {
        if (!index->def().primary)
            continue;
        for (const auto& part : index->keys().parts())
            if (layout.isNull(record, part.fieldNo))
                raise<nativeError::PrimaryKeyNull>(keyConstraintName(index->def()).c_str(),
                                                   layout.field(part.fieldNo).name.c_str());
    }
    for (size_t i = 0; i < indexes_.size(); ++i) {
        const TABSBTreeIndex* index = indexes_[i].get();
        const TABSIndexDef& def = index->def();
        if (!def.primary && !def.unique)
            continue;
        BTree::Descent place;
        // With self given, the address lets the index tell the record's own entry from one of
        // another record.
        bool free = self ? index->canUpdateRecord(record, *self)
                         : index->canInsertRecord(record, places ? &place : nullptr);
        // Only addRecord passes places, and it passes no self, so place was filled by
        // canInsertRecord here.
        if (free && places)
            (*places)[i] = std::move(place);
        if (free)
            continue;
        if (def.primary)
            raise<nativeError::PrimaryKeyViolated>(keyConstraintName(def).c_str());
        raise<nativeError::UniqueViolated>(keyConstraintName(def).c_str());
    }
}

TABSPageItemID TABSTableIndexes::addRecord(const uint8_t* record) {
    // A unique index's check finds where the entry goes; storing the record touches no
    // index, so the entry goes there without a second descent.
    std::vector<std::optional<BTree::Descent>> places(indexes_.size());
    checkConstraints(record, std::nullopt, &places);
    TABSPageItemID id;
    records_.addRecord(record, id);
    for (size_t i = 0; i < indexes_.size(); ++i) {
        // places[i] is still empty for an index that is neither primary nor unique; that one
        // searches for its place now.
        if (places[i])
            indexes_[i]->insertRecordAt(std::move(*places[i]), record, id);
        else
            indexes_[i]->insertRecord(record, id);
    }
    return id;
}

bool TABSTableIndexes::updateRecord(const uint8_t* record, TABSPageItemID recordID) {
    std::vector<uint8_t> old(records_.layout().recordSize());
    // Declared after old and so destroyed before it: the bytes are wiped while the buffer still
    // exists, also when a check raises an error.
    const WipeAtExit wipeOld([&old] { wipeBytes(old); });
    if (!records_.readRecord(recordID, old.data()))
        return false;
    checkConstraints(record, recordID);
    // Entries move while the old record is still stored, so comparisons that read other
    // entries' records see a consistent table.
    for (const auto& index : indexes_)
        index->updateRecord(old.data(), record, recordID);
    return records_.updateRecord(record, recordID);
}

bool TABSTableIndexes::deleteRecord(TABSPageItemID recordID) {
    std::vector<uint8_t> old(records_.layout().recordSize());
    const WipeAtExit wipeOld([&old] { wipeBytes(old); });
    if (!records_.readRecord(recordID, old.data()))
        return false;
    // Each entry is looked up by the key values of the old record, which is why they were read
    // before anything is removed.
    for (const auto& index : indexes_)
        index->deleteRecord(old.data(), recordID);
    return records_.deleteRecord(recordID);
}

std::vector<std::string> TABSTableIndexes::checkIntegrity() const {
    std::vector<std::string> problems;
    // Turns an engine exception from one check into a problem line such as "records: ..." so that
    // the remaining checks still run.
    auto guarded = [&](const std::string& what, auto&& check) {
        try {
            check();
        } catch (const Exception& e) {
            problems.push_back(what + ": " + e.Message());
        }
    };
    guarded("records", [&] { records_.checkIntegrity(problems); });
    // A text index may stand in the order of the collation it was written under: sound
    // while it holds one entry per record, and rebuilt by the next writable open.
    for (const auto& index : indexes_)
        guarded("index " + index->def().name,
                [&] { index->checkIntegrity(records_, problems, !index->hasTextColumn()); });
    return problems;
}

} // namespace korvane::engine
