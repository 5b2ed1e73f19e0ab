/*
 * Opens one table over a page store, changes its records and indexes, and moves a cursor through
 * it. The table reads definitions and counters, then builds the layout, the record manager and the
 * indexes, each on top of the one before; changed counters and definitions wait in memory until
 * Save. A generation number rises with each reload and record change, and the cursor compares it
 * to tell whether its copy of a record is still current. The cursor follows its index, or the
 * record manager's order without one, and finds its place again by key and id instead of keeping a
 * tree position.
 */
#include "engine/api/TableAccess.h"

#include "engine/api/ABSEngineError.h"
#include "engine/errors/NativeErrors.h"
#include "engine/records/DefinitionsCheck.h"
#include "engine/storage/TableFiles.h"
#include "platform/os/Collation.h"
#include "platform/os/Secret.h"

#include <set>

namespace korvane::engine {

// Carries over only what the definitions state. Base type, record size and offset, which the
// conversions read from the layout's fields, are not set here.
std::vector<TABSFieldDef> recordFields(const TABSTableDefinitions& definitions) {
    std::vector<TABSFieldDef> fields;
    for (const auto& field : definitions.fields) {
        TABSFieldDef def;
        def.name = field.name;
        def.objectId = field.objectId;
        def.advancedType = field.advancedType;
        def.size = static_cast<uint32_t>(field.size);
        fields.push_back(def);
    }
    return fields;
}

TABSTableData::TABSTableData(PageStore& store, TABSTableListItem item)
    : store_(store), item_(std::move(item)) {
    Reload();
}

void TABSTableData::Reload() {
    ++generation_;
    // The indexes were built on the record manager, so they go first.
    indexes_.reset();
    records_.reset();
    definitions_ = ReadTableDefinitions(store_, item_);
    // Checked before build, which makes the layout and opens the index trees from these
    // definitions.
    checkStoredDefinitions(definitions_, store_.pageDataSize(), item_.metaDataFilePageNo);
    counters_ = ReadTableCounters(store_, item_);
    // Both were just read again, so changes not yet saved are dropped and Save has nothing to
    // write.
    countersChanged_ = definitionsChanged_ = false;
    build();
}

void TABSTableData::build() {
    // The record manager is given this very layout object, so a new layout may be made only when
    // the old manager and its indexes are gone, as Reload sees to.
    layout_ = std::make_unique<TABSRecordLayout>(recordFields(definitions_));
    records_ = std::make_unique<TABSRecordManager>(
        store_, item_.tableId, *layout_, definitions_.recordPageIndexRootPageNo, counters_);
    indexes_ = std::make_unique<TABSTableIndexes>(*records_);
    for (const auto& index : definitions_.indexes)
        indexes_->openIndex(store_, index);
    // A not-null constraint names its field as its owner. The indexes want field numbers, so the
    // names are looked up once, here.
    std::vector<TABSNotNullConstraint> notNull;
    for (const auto& constraint : definitions_.constraints)
        if (constraint.type == TABSConstraintType::ctNotNull)
            notNull.push_back({constraint.name, layout_->fieldNo(constraint.ownerName)});
    indexes_->setNotNullConstraints(std::move(notNull));
}

// An empty name means no index, which is how a cursor without an index name comes to use the
// record manager's order.
TABSBTreeIndex* TABSTableData::FindIndex(std::string_view name) const {
    return name.empty() ? nullptr : indexes_->find(name);
}

// Finds the first index whose leading columns are these fields in this order, ignoring ASCII case.
// An index on City, Name serves a request for city or for city and name, but not for name alone;
// an empty request finds nothing.
TABSBTreeIndex* TABSTableData::FindIndexForFields(const std::vector<std::string>& fields) const {
    for (const auto& index : indexes_->all()) {
        const auto& columns = index->def().columns;
        if (fields.empty() || columns.size() < fields.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < fields.size() && same; ++i)
            same = compareTextIgnoringAsciiCase(columns[i].fieldName, fields[i]) == 0;
        if (same)
            return index.get();
    }
    return nullptr;
}

// Each change moves the generation on before it starts, so that one failing half way counts
// too: inside a transaction nothing re-reads the table after it.
TABSPageItemID TABSTableData::InsertRecord(const uint8_t* record) {
    ++generation_;
    TABSPageItemID id = indexes_->addRecord(record);
    countersChanged_ = true;
    return id;
}

void TABSTableData::UpdateRecord(TABSPageItemID id, const uint8_t* record) {
    ++generation_;
    // A false answer becomes the UpdateDeleted error, and the counters are then not marked for
    // saving by this call.
    if (!indexes_->updateRecord(record, id))
        throw EABSEngineError(engineError::UpdateDeleted);
    countersChanged_ = true;
}

void TABSTableData::DeleteRecord(TABSPageItemID id) {
    ++generation_;
    if (!indexes_->deleteRecord(id))
        throw EABSEngineError(engineError::DeleteDeleted);
    countersChanged_ = true;
}

// Creates the index first, checks the stored rows if it is a key, and only then adds to the
// definitions, so a row that breaks the key leaves both lists as they were.
void TABSTableData::AddIndex(StorageSession& session, TABSIndexDef def) {
    def.objectId = session.GetNextObjectID();
    TABSBTreeIndex& index = indexes_->createIndex(store_, std::move(def));
    // The definition passed in has been moved from, so everything below reads the index's own,
    // which also knows its root page.
    const TABSIndexDef& added = index.def();
    if (added.primary || added.unique) {
        // The new index must hold for the rows already there.
        std::vector<uint8_t> record(layout_->recordSize());
        for (auto id = records_->firstRecord(); id; id = records_->nextRecord(*id)) {
            records_->readRecord(*id, record.data());
            indexes_->checkConstraints(record.data(), *id);
        }
        TABSConstraintDef constraint;
        // An index marked both primary and unique gets the primary key constraint only.
        constraint.type =
            added.primary ? TABSConstraintType::ctPrimaryKey : TABSConstraintType::ctUnique;
        constraint.name = keyConstraintName(added);
        constraint.objectId = session.GetNextObjectID();
        constraint.tableId = item_.tableId;
        constraint.tableName = item_.tableName;
        // This id is the link by which DropIndex later finds the constraint that belongs to the
        // index.
        constraint.ownerId = added.objectId;
        constraint.ownerName = added.name;
        // The constraint takes each column's object id and spelling from the layout; the index's
        // column name serves only for the lookup.
        for (const auto& column : added.columns) {
            int fieldNo = layout_->fieldNo(column.fieldName);
            constraint.columns.push_back(
                {layout_->field(fieldNo).objectId, layout_->field(fieldNo).name});
        }
        definitions_.constraints.push_back(constraint);
    }
    definitions_.indexes.push_back(added);
    definitionsChanged_ = true;
}

void TABSTableData::DropIndex(std::string_view name) {
    TABSBTreeIndex* index = FindIndex(name);
    if (!index)
        raise(nativeError::IndexFieldNotFound, "Cannot find index '%s'", std::string(name).c_str());
    // Both are copied because the index and its definition go away with dropIndex, while the lists
    // below still have to be searched.
    const std::string stored = index->def().name;
    const int32_t objectId = index->def().objectId;
    indexes_->dropIndex(stored);
    std::erase_if(definitions_.indexes,
                  [&](const TABSIndexDef& def) { return def.objectId == objectId; });
    // The owner of a not-null constraint is a field, not an index, so the type is tested along
    // with the owner's id.
    std::erase_if(definitions_.constraints, [&](const TABSConstraintDef& constraint) {
        return (constraint.type == TABSConstraintType::ctPrimaryKey ||
                constraint.type == TABSConstraintType::ctUnique) &&
               constraint.ownerId == objectId;
    });
    definitionsChanged_ = true;
}

void TABSTableData::RebuildIndex(std::string_view name) {
    TABSBTreeIndex* index = FindIndex(name);
    if (!index)
        raise(nativeError::IndexFieldNotFound, "Cannot find index '%s'", std::string(name).c_str());
    // A copy, because dropping the index takes its definition along, and the new tree is made from
    // the same one.
    TABSIndexDef def = index->def();
    indexes_->dropIndex(def.name);
    const int32_t rootPageNo = indexes_->createIndex(store_, def).def().rootPageNo;
    // The index keeps its object id, so a constraint it owns still points to it; only the root
    // page has moved and must be put right in the stored definition.
    for (TABSIndexDef& stored : definitions_.indexes)
        if (stored.objectId == def.objectId)
            stored.rootPageNo = rootPageNo;
    definitionsChanged_ = true;
}

void TABSTableData::Save() {
    if (countersChanged_)
        WriteTableCounters(store_, item_, counters_);
    if (definitionsChanged_)
        WriteTableDefinitions(store_, item_, definitions_);
    // Cleared only after both writes have returned: if one throws, the flags stay set and the next
    // Save writes again.
    countersChanged_ = definitionsChanged_ = false;
}

namespace {

// Passes every call on and notes the record, BLOB and index pages read.
class PageRecorder : public PageStore {
public:
    PageRecorder(PageStore& store, std::set<int32_t>& pages) : store_(store), pages_(pages) {}
    uint32_t pageDataSize() const override { return store_.pageDataSize(); }
    PagePtr getPage(int32_t pageNo, PageType expected) override {
        PagePtr page = store_.getPage(pageNo, expected);
        // Goes by the type the page itself has, and only once the store has returned it, so a page
        // that fails to load is not noted.
        PageType type = page->pageType();
        if (type == PageType::TableRecord || type == PageType::TableBlob ||
            type == PageType::TableIndex)
            pages_.insert(pageNo);
        return page;
    }
    PagePtr findPage(int32_t pageNo) override {
        // The page may be absent, so the pointer is tested before its type.
        PagePtr page = store_.findPage(pageNo);
        if (page && page->pageType() == PageType::TableRecord)
            pages_.insert(pageNo);
        return page;
    }
    PagePtr editPage(int32_t pageNo, PageType expected) override {
        return store_.editPage(pageNo, expected);
    }
    PagePtr addPage(PageType type, int32_t objectId) override {
        return store_.addPage(type, objectId);
    }
    void removePage(int32_t pageNo) override { store_.removePage(pageNo); }

private:
    // Both are borrowed, so the store and the set must outlive the recorder.
    PageStore& store_;
    std::set<int32_t>& pages_;
};

} // namespace

void TABSTableData::CheckContents(PageStore& store, const TABSTableListItem& item,
                                  std::vector<int32_t>& pages, std::vector<std::string>& problems) {
    std::set<int32_t> seen;
    PageRecorder recorder(store, seen);
    // The table is opened through the recorder, so pages read while opening it are noted too. An
    // error in opening is thrown to the caller and not added to the problems. The table is
    // declared last so that it is destroyed before the recorder and the set it works with.
    TABSTableData table(recorder, item);
    for (const auto& problem : table.Indexes().checkIntegrity())
        problems.push_back("Table " + item.tableName + ": " + problem);
    // The set gives each page once, in rising order, however often it was read; the caller's
    // earlier entries are kept.
    pages.insert(pages.end(), seen.begin(), seen.end());
}

// The cursor.

void TABSTableCursor::SetIndexName(const std::string& indexName) {
    // Tested before the name is taken, so an unknown name leaves the cursor on its former index.
    // The record and id stay as they are, and Next goes on from the same record in the new order.
    if (!indexName.empty() && !table_->FindIndex(indexName))
        raise(nativeError::IndexFieldNotFound, "Cannot find index '%s'", indexName.c_str());
    indexName_ = indexName;
}

// Looked up by name at each use, since a reload or a rebuild replaces the index objects and a
// pointer kept here would dangle.
TABSBTreeIndex* TABSTableCursor::Index() const {
    return table_->FindIndex(indexName_);
}

// Written out so that the old record passes through replaceRecord and is wiped before its memory
// is reused or freed. A member added to the cursor must be added here as well.
TABSTableCursor& TABSTableCursor::operator=(const TABSTableCursor& other) {
    if (this != &other) {
        table_ = other.table_;
        indexName_ = other.indexName_;
        state_ = other.state_;
        id_ = other.id_;
        replaceRecord(other.record_);
        readAt_ = other.readAt_;
    }
    return *this;
}

TABSTableCursor::~TABSTableCursor() {
    wipeBytes(record_.data(), record_.size());
}

// Takes the buffer by value so that callers can move it in: the bytes change hands, and no second
// copy is left to wipe.
void TABSTableCursor::replaceRecord(std::vector<uint8_t> record) {
    wipeBytes(record_.data(), record_.size());
    record_ = std::move(record);
}

// Does not read the store: the bytes must be those stored under this id now, because the current
// generation is recorded with them and Current will rely on it.
void TABSTableCursor::Land(TABSPageItemID id, std::vector<uint8_t> record) {
    id_ = id;
    replaceRecord(std::move(record));
    readAt_ = table_->Generation();
    state_ = State::On;
}

bool TABSTableCursor::land(TABSPageItemID id) {
    // Read into a buffer of its own, so a failed read leaves the cursor on the record it had.
    std::vector<uint8_t> record(table_->Layout().recordSize());
    if (!table_->ReadRecord(id, record.data())) {
        wipeBytes(record.data(), record.size());
        return false;
    }
    Land(id, std::move(record));
    return true;
}

// Needs an index to be set. An empty record means that the bytes must still be read; otherwise
// they are taken as the ones the search has read. An invalid position, as at the end of the index,
// gives false and moves nothing.
bool TABSTableCursor::landAt(BTreePosition position, std::vector<uint8_t> record) {
    if (!position.valid())
        return false;
    if (record.empty()) {
        if (!land(Index()->recordAt(position)))
            return false;
    } else {
        Land(Index()->recordAt(position), std::move(record));
    }
    // An entry whose key is not its record's would make every later seek go astray.
    if (Index()->compareAt(position, record_.data(), id_) != 0)
        raiseCorruption(position.pageNo, "index key does not match its record");
    return true;
}

// Gives the cursor's own entry or, when that is gone, the first one after its place; Next and
// Prior are built on this.
BTreePosition TABSTableCursor::here(const TABSBTreeIndex& index) const {
    return index.seek(record_.data(), id_);
}

bool TABSTableCursor::First() {
    if (TABSBTreeIndex* index = Index())
        return landAt(index->first());
    auto id = table_->Records().firstRecord();
    return id && land(*id);
}

bool TABSTableCursor::Last() {
    if (TABSBTreeIndex* index = Index())
        return landAt(index->last());
    auto id = table_->Records().lastRecord();
    return id && land(*id);
}

bool TABSTableCursor::Next() {
    if (state_ == State::BeforeFirst)
        return First();
    if (state_ == State::AfterLast)
        return false;
    if (TABSBTreeIndex* index = Index()) {
        BTreePosition position = here(*index);
        // Steps on only from the cursor's own entry. In A, B, C a cursor on B seeks to B and moves
        // to C; if B has been deleted, the seek already gives C, and a step would skip it.
        if (position.valid() && state_ == State::On && index->recordAt(position) == id_)
            position = index->next(position);
        // Keys out of order would bring the cursor back to rows it has passed, for ever.
        if (position.valid() && state_ == State::On &&
            index->compareAt(position, record_.data(), id_) >= 0)
            raiseCorruption(position.pageNo, "index order");
        // When no entry follows, this gives false and the cursor keeps its record; AfterLast is
        // not set here.
        return landAt(position);
    }
    auto id = table_->Records().nextRecord(id_);
    return id && land(*id);
}

bool TABSTableCursor::Prior() {
    if (state_ == State::AfterLast)
        return Last();
    if (state_ == State::BeforeFirst)
        return false;
    if (TABSBTreeIndex* index = Index()) {
        BTreePosition position = here(*index);
        // An invalid position means that no entry sorts at or after the cursor's place, so the one
        // before it is the last of the index.
        position = position.valid() ? index->prior(position) : index->last();
        // The comparison is positive when the cursor's record sorts after the entry, as it must
        // for an entry before it. Next asks for the opposite sign, and zero is wrong in both.
        if (position.valid() && state_ == State::On &&
            index->compareAt(position, record_.data(), id_) <= 0)
            raiseCorruption(position.pageNo, "index order");
        return landAt(position);
    }
    auto id = table_->Records().priorRecord(id_);
    return id && land(*id);
}

bool TABSTableCursor::Current() {
    if (state_ != State::On)
        return false;
    // What the cursor read is still what is stored: a dataset fetches the record it has just
    // been placed on.
    if (readAt_ == table_->Generation())
        return true;
    // The generation tells only that something in the table has changed, not which record, so the
    // row is read again. If it can no longer be read the result is false, and the old copy stays.
    return land(id_);
}

// Goes by id alone, whatever index is set; a later Next or Prior finds the place in the index from
// the record's key.
bool TABSTableCursor::GotoRecord(TABSPageItemID id) {
    return land(id);
}

bool TABSTableCursor::SeekRecNo(uint32_t recNo) {
    // Numbers run from 1 to the record count, so an empty table refuses them all.
    if (recNo < 1 || recNo > table_->RecordCount())
        return false;
    // The same number can mean different records: with an index it counts in key order, without
    // one in the record manager's order.
    if (TABSBTreeIndex* index = Index()) {
        auto id = index->recordAtPosition(recNo);
        return id && land(*id);
    }
    return land(table_->Records().setRecNo(recNo));
}

// The reverse of SeekRecNo in the same order, with 0 for a cursor that is not on a record, a gap
// included.
uint32_t TABSTableCursor::RecNo() const {
    if (state_ != State::On)
        return 0;
    if (TABSBTreeIndex* index = Index())
        return static_cast<uint32_t>(index->positionOf(record_.data(), id_));
    return table_->Records().getRecNo(id_);
}

bool TABSTableCursor::FindKey(const uint8_t* keyRecord, int partCount) {
    TABSBTreeIndex* index = Index();
    if (!index)
        return false;
    // The record the search read to settle a tie on a prefix (the match itself, for most
    // texts longer than an index keeps) is the one the cursor takes.
    std::vector<uint8_t> found;
    BTreePosition position = index->findKey(keyRecord, partCount, &found);
    // If the search read no record, the buffer is still empty and landAt reads the one it found.
    return landAt(position, std::move(found));
}

bool TABSTableCursor::FindRange(bool forward, const TABSSearchBound& start,
                                const TABSSearchBound* end) {
    TABSBTreeIndex* index = Index();
    return index && landAt(index->findRecord(forward, start, end));
}

// Keeps the id and the bytes, so the place is not lost. In an index A, B, C with B deleted and
// left, Next lands on C and Prior on A, while Current gives false and RecNo gives 0.
void TABSTableCursor::LeaveRecord() {
    if (state_ == State::On)
        state_ = State::Gap;
}

} // namespace korvane::engine
