/*
 * Presents one database table as a dataset by driving a record cursor over the table's data.
 * Opening attaches the database, loads the table, copies its definitions and selects an index;
 * fetching, posting, deleting and bookmarks then work on that one cursor. Searches by record
 * number or key run on a copy, which replaces the real cursor only on success, so a miss keeps the
 * position. The filter is applied here record by record, so with a filter on, record numbers and
 * counts come from walking the table.
 */
#include "engine/api/ABSTable.h"

#include "engine/api/ABSDatabase.h"
#include "engine/api/ABSEngineError.h"
#include "engine/api/RecordValues.h"
#include "engine/errors/NativeErrors.h"
#include "platform/os/CodePage.h"
#include "platform/os/Collation.h"
#include "platform/os/LittleEndian.h"
#include "platform/os/ScopeGuard.h"
#include "platform/os/Secret.h"

#include <algorithm>

namespace korvane::engine {
namespace {

// The length of each encoded bookmark; decodeBookmark refuses any other length.
constexpr size_t kBookmarkSize = 7;

// The key and not-null refusals that cursorPost turns into EABSEngineError; other codes pass
// through it unchanged.
bool isConstraintError(uint32_t code) {
    return code == nativeError::PrimaryKeyViolated || code == nativeError::UniqueViolated ||
           code == nativeError::NotNull || code == nativeError::PrimaryKeyNull;
}

db::TBookmark encodeBookmark(TABSPageItemID id) {
    db::TBookmark bookmark(kBookmarkSize, '\0');
    id.store(reinterpret_cast<uint8_t*>(bookmark.data()));
    return bookmark;
}

std::optional<TABSPageItemID> decodeBookmark(const db::TBookmark& bookmark) {
    // The empty bookmark that stands for no record fails here too, so load never reads beyond the
    // string.
    if (bookmark.size() != kBookmarkSize)
        return std::nullopt;
    return TABSPageItemID::load(reinterpret_cast<const uint8_t*>(bookmark.data()));
}

} // namespace

TABSTable::~TABSTable() {
    // Closing must happen in this destructor: once the base destructor runs, virtual calls no
    // longer reach this class's cursorClose, and table_ and cursor_ are gone.
    closeForDestruction();
}

void TABSTable::SetTableName(const std::string& name) {
    // While open, table_ and cursor_ belong to the table opened under the old name, so the name
    // may not change.
    if (Active())
        db::raiseDatabaseError(db::errors::kOpenDataSet);
    tableName_ = name;
}

void TABSTable::SetIndexName(const std::string& name) {
    indexName_ = name;
    // Has to be emptied before selectIndex runs, which prefers a field list to an index name.
    indexFieldNames_.clear();
    if (Active()) {
        selectIndex();
        Refresh();
    }
}

void TABSTable::SetIndexFieldNames(const std::string& fields) {
    indexFieldNames_ = fields;
    indexName_.clear();
    if (Active()) {
        selectIndex();
        Refresh();
    }
}

// Needs table_ and cursor_ in place. A field list wins over a name, and with neither the empty
// name selects natural order. An index that is not found raises before the cursor is touched.
void TABSTable::selectIndex() {
    if (!indexFieldNames_.empty()) {
        std::vector<std::string> fields;
        // The property holds UTF-8, while the table's own definitions are in ANSI.
        for (const std::string& field : db::splitFieldList(indexFieldNames_))
            fields.push_back(utf8ToAnsi(field));
        TABSBTreeIndex* index = table_->FindIndexForFields(fields);
        if (!index)
            db::raiseDatabaseError(db::errors::kNoIndexForFields, indexFieldNames_);
        cursor_->SetIndexName(index->def().name);
    } else if (!indexName_.empty()) {
        TABSBTreeIndex* index = table_->FindIndex(utf8ToAnsi(indexName_));
        if (!index)
            db::raiseDatabaseError(db::errors::kIndexNotFound, indexName_);
        cursor_->SetIndexName(index->def().name);
    } else {
        cursor_->SetIndexName({});
    }
}

// Fills the platform lists and the restructure lists side by side; the latter keep the engine's
// own field types, so RestructureTable can start from the table as it is. Clearing first lets
// AddIndex and DeleteIndex call this again without doubling entries.
void TABSTable::readDefinitions() {
    const TABSTableDefinitions& defs = table_->Definitions();
    FieldDefs().Clear();
    restructureFieldDefs_.Clear();
    for (const auto& field : defs.fields) {
        // Being required is stored as a separate not-null constraint that names the field as its
        // owner, not in the field definition.
        bool required = std::any_of(
            defs.constraints.begin(), defs.constraints.end(), [&](const TABSConstraintDef& c) {
                return c.type == TABSConstraintType::ctNotNull &&
                       compareTextIgnoringAsciiCase(c.ownerName, field.name) == 0;
            });
        std::string name = ansiToUtf8(field.name);
        FieldDefs().Add(name, platformFieldType(field.advancedType), field.size, required);
        restructureFieldDefs_.Add(name, field.advancedType, field.size, required);
    }
    indexDefs_.Clear();
    restructureIndexDefs_.Clear();
    for (const auto& index : defs.indexes) {
        std::string fields;
        // Columns City and Name become "City;Name", which indexDefinition splits again when the
        // table is rebuilt.
        for (const auto& column : index.columns)
            fields += (fields.empty() ? "" : ";") + ansiToUtf8(column.fieldName);
        db::TIndexOptions options;
        if (index.primary)
            options.Include(db::TIndexOption::ixPrimary);
        // A primary index is unique as well, so only ixPrimary is reported for it.
        if (index.unique && !index.primary)
            options.Include(db::TIndexOption::ixUnique);
        // The options hold one direction for the whole index, and it is read from the first
        // column.
        if (!index.columns.empty() && index.columns[0].descending)
            options.Include(db::TIndexOption::ixDescending);
        if (!index.columns.empty() && index.columns[0].caseInsensitive)
            options.Include(db::TIndexOption::ixCaseInsensitive);
        std::string name = ansiToUtf8(index.name);
        indexDefs_.Add(name, fields, options);
        restructureIndexDefs_.Add(name, fields, options);
    }
}

void TABSTable::cursorOpen() {
    // Any later failure, such as an unknown index in selectIndex, releases what was opened so far.
    // The lock is declared after this guard and so is released before cursorClose detaches the
    // database.
    auto undo = onFailure([&] { cursorClose(); });
    TABSDatabase& database = attachDatabase();
    auto lock = database.LockForRead();
    table_ = database.OpenTableData(tableName_);
    cursor_ = std::make_unique<TABSTableCursor>(*table_);
    readDefinitions();
    selectIndex();
}

void TABSTable::cursorClose() {
    // The cursor was built on the table data, so it goes first, and the database is let go last.
    cursor_.reset();
    table_.reset();
    detachDatabase();
}

void TABSTable::values(const TABSTableCursor& cursor, db::RecordBuffer& into) const {
    loadRecordValues(table_->Layout(), cursor.Record().data(), into);
}

// Without a filter the record is not decoded at all. With one, its values are loaded into a
// scratch buffer that is wiped once the test has returned.
bool TABSTable::visible(const TABSTableCursor& cursor) {
    if (!Filtered())
        return true;
    db::RecordBuffer record;
    values(cursor, record);
    const bool shown = recordVisible(record);
    db::wipeValues(record);
    return shown;
}

bool TABSTable::cursorFetch(FetchMode mode, db::RecordBuffer& buffer) {
    auto lock = Database()->LockForRead();
    TABSTableCursor saved = *cursor_;
    bool on = false;
    bool forward = true;
    switch (mode) {
    case FetchMode::Current:
        // The current record is reread without the filter test.
        if (cursor_->Current()) {
            values(*cursor_, buffer);
            return true;
        }
        *cursor_ = saved;
        return false;
    case FetchMode::First:
        on = cursor_->First();
        break;
    case FetchMode::Last:
        on = cursor_->Last();
        forward = false;
        break;
    case FetchMode::Next:
        on = cursor_->Next();
        break;
    case FetchMode::Prior:
        on = cursor_->Prior();
        forward = false;
        break;
    }
    // Skips hidden records in the direction of travel: if the last two of ten are hidden, Last
    // ends on the eighth.
    while (on && !visible(*cursor_))
        on = forward ? cursor_->Next() : cursor_->Prior();
    // Running off either end restores the saved place, so a failed Next stays on the record it
    // started from.
    if (!on) {
        *cursor_ = saved;
        return false;
    }
    values(*cursor_, buffer);
    return true;
}

void TABSTable::cursorPost(const db::RecordBuffer& buffer, PostMode mode) {
    // Held until the cursor stands on the record stored.
    auto lock = Database()->LockForChange();
    std::vector<uint8_t> record = table_->NewRecord();
    // A refused record is wiped; a stored one moves to the cursor, which wipes it.
    const WipeAtExit wipeRecord([&record] { wipeBytes(record); });
    storeRecordValues(table_->Layout(), buffer, record.data());
    // Matters for an update only; an insert replaces it with the id that InsertRecord returns.
    TABSPageItemID id = cursor_->RecordID();
    try {
        Database()->ApplyChange([&] {
            if (mode == PostMode::Update)
                table_->UpdateRecord(id, record.data());
            else
                id = table_->InsertRecord(record.data());
        });
    } catch (const EABSException& e) {
        // Constraint refusals keep their message but change type; any other error is rethrown as
        // it came.
        if (isConstraintError(e.NativeError()))
            throw EABSEngineError(engineError::Wrapped, e.Message());
        throw;
    }
    // By now id names the stored record in both modes, so the cursor can take it with its bytes.
    cursor_->Land(id, std::move(record));
}

void TABSTable::cursorDelete() {
    TABSPageItemID id = cursor_->RecordID();
    Database()->ApplyChange([&] { table_->DeleteRecord(id); });
    // Reached only when the change succeeded; a failed delete leaves the cursor on its record.
    cursor_->LeaveRecord();
}

db::TBookmark TABSTable::cursorBookmark() {
    return cursor_->OnRecord() ? encodeBookmark(cursor_->RecordID()) : db::TBookmark();
}

bool TABSTable::cursorGotoBookmark(const db::TBookmark& bookmark) {
    auto lock = Database()->LockForRead();
    auto id = decodeBookmark(bookmark);
    return id && cursor_->GotoRecord(*id);
}

bool TABSTable::cursorBookmarkValid(const db::TBookmark& bookmark) {
    auto lock = Database()->LockForRead();
    auto id = decodeBookmark(bookmark);
    // Validity is tested by really reading the record into a scratch buffer, so the cursor does
    // not move.
    std::vector<uint8_t> record(table_->Layout().recordSize());
    const WipeAtExit wipeRecord([&record] { wipeBytes(record); });
    return id && table_->ReadRecord(*id, record.data());
}

int TABSTable::cursorCompareBookmarks(const db::TBookmark& a, const db::TBookmark& b) {
    auto lock = Database()->LockForRead();
    auto first = decodeBookmark(a);
    auto second = decodeBookmark(b);
    // An undecodable bookmark sorts before a decodable one: with only b valid the result is 0 - 1
    // = -1. Two undecodable ones are equal.
    if (!first || !second)
        return (first ? 1 : 0) - (second ? 1 : 0);
    // In index order two separate cursors are placed and their record numbers compared, so 3
    // against 7 gives -1.
    if (TABSBTreeIndex* index = cursor_->Index()) {
        TABSTableCursor one(*table_), two(*table_);
        one.SetIndexName(index->def().name);
        two.SetIndexName(index->def().name);
        if (one.GotoRecord(*first) && two.GotoRecord(*second)) {
            uint32_t x = one.RecNo(), y = two.RecNo();
            return x < y ? -1 : x > y ? 1 : 0;
        }
    }
    // Natural order compares the ids themselves; this is also the fallback when either record
    // cannot be reached through the index.
    return *first < *second ? -1 : *second < *first ? 1 : 0;
}

// Numbers start at 1 and count visible records only: with records 1 and 3 of five hidden, recNo 2
// stops on record 4. A miss leaves the cursor moved, hence callers pass a copy.
bool TABSTable::seekVisible(TABSTableCursor& cursor, int recNo) {
    if (recNo < 1)
        return false;
    if (!Filtered())
        return cursor.SeekRecNo(static_cast<uint32_t>(recNo));
    cursor.Reset();
    int count = 0;
    while (cursor.Next())
        if (visible(cursor) && ++count == recNo)
            return true;
    return false;
}

int TABSTable::cursorRecNo() {
    if (!cursor_->OnRecord())
        return 0;
    auto lock = Database()->LockForRead();
    if (!Filtered())
        return static_cast<int>(cursor_->RecNo());
    // The copy keeps the selected index, so the count follows the order being browsed.
    TABSTableCursor walker = *cursor_;
    walker.Reset();
    int count = 0;
    while (walker.Next()) {
        if (visible(walker))
            ++count;
        if (walker.RecordID() == cursor_->RecordID())
            return count;
    }
    return 0;
}

bool TABSTable::cursorSeekRecNo(int recNo) {
    auto lock = Database()->LockForRead();
    TABSTableCursor walker = *cursor_;
    if (!seekVisible(walker, recNo))
        return false;
    *cursor_ = walker;
    return true;
}

int TABSTable::cursorRecordCount() {
    auto lock = Database()->LockForRead();
    if (!Filtered())
        return static_cast<int>(table_->RecordCount());
    TABSTableCursor walker = *cursor_;
    walker.Reset();
    int count = 0;
    while (walker.Next())
        if (visible(walker))
            ++count;
    return count;
}

bool TABSTable::cursorReadAt(int recNo, db::RecordBuffer& buffer) {
    auto lock = Database()->LockForRead();
    TABSTableCursor walker = *cursor_;
    if (!seekVisible(walker, recNo))
        return false;
    values(walker, buffer);
    return true;
}

db::TBookmark TABSTable::cursorBookmarkAt(int recNo) {
    auto lock = Database()->LockForRead();
    TABSTableCursor walker = *cursor_;
    return seekVisible(walker, recNo) ? encodeBookmark(walker.RecordID()) : db::TBookmark();
}

bool TABSTable::FindKey(const std::vector<std::string>& keyValues) {
    if (!Active())
        db::raiseDatabaseError(db::errors::kClosedDataSet);
    // A pending edit is stored before the cursor can move away from it.
    if (State() == db::TDataSetState::dsEdit || State() == db::TDataSetState::dsInsert)
        Post();
    TABSBTreeIndex* index = cursor_->Index();
    if (!index)
        db::raiseDatabaseError(db::errors::kNoActiveIndex);
    const TABSRecordLayout& layout = table_->Layout();
    std::vector<uint8_t> key = table_->NewRecord();
    // Surplus values are ignored and fewer search by prefix: on a two-column index, three values
    // use 2 parts and one value uses 1.
    int parts = static_cast<int>(std::min(keyValues.size(), index->def().columns.size()));
    // Value i belongs to the index's column i, which may sit anywhere in the record.
    for (int i = 0; i < parts; ++i)
        storeFieldValue(layout,
                        layout.fieldNo(index->def().columns[static_cast<size_t>(i)].fieldName),
                        keyValues[static_cast<size_t>(i)], key.data());
    TABSTableCursor walker = *cursor_;
    {
        // The lock covers the search and the filter test, and is released before scrollTo. A match
        // hidden by the filter counts as a miss.
        auto lock = Database()->LockForRead();
        if (!walker.FindKey(key.data(), parts) || !visible(walker))
            return false;
    }
    // The search stands on the record: the cursor takes its place instead of seeking it again.
    scrollTo([&] {
        *cursor_ = walker;
        return true;
    });
    return true;
}

} // namespace korvane::engine
