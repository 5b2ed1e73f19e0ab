#include "engine/api/ABSTable.h"

#include "engine/api/ABSDatabase.h"
#include "engine/api/ABSEngineError.h"
#include "engine/api/Guid.h"
#include "engine/api/RecordValues.h"
#include "engine/api/TableStructure.h"
#include "engine/errors/RecordErrors.h"
#include "engine/errors/StorageErrors.h"
#include "platform/os/CodePage.h"
#include "platform/os/Collation.h"
#include "platform/os/LittleEndian.h"
#include "platform/os/Secret.h"

#include <algorithm>

namespace korvane::engine {
namespace {

constexpr uint32_t kErrFieldSize = 30453;
constexpr uint32_t kErrMissingFieldName = 30499;
constexpr size_t kBookmarkSize = 7;

// A column as CreateTable and RestructureTable receive it.
struct ColumnSpec {
    std::string name; // UTF-8
    TABSAdvancedFieldType type;
    int size;
    bool required;
};

bool listed(const std::vector<std::string>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& listedName) {
        return compareTextIgnoringAsciiCase(listedName, name) == 0;
    });
}

// An index over the named fields; columns are named as the fields are (ANSI).
TABSIndexDef indexDefinition(const std::string& name, const std::string& fields,
                             db::TIndexOptions options, const std::string& caseInsFields,
                             const std::string& descFields,
                             const std::vector<std::string>& tableFields) {
    if (name.empty())
        raise(kErrInvalidIndexName, "Invalid index name '%s'", name.c_str());
    std::vector<std::string> names = db::splitFieldList(fields);
    if (names.empty())
        raise(kErrNoIndexField, "Cannot find index field '%s'", fields.c_str());
    std::vector<std::string> caseIns = db::splitFieldList(caseInsFields);
    std::vector<std::string> desc = db::splitFieldList(descFields);
    TABSIndexDef def;
    def.name = utf8ToAnsi(name);
    def.primary = options.Contains(db::TIndexOption::ixPrimary);
    def.unique = def.primary || options.Contains(db::TIndexOption::ixUnique);
    for (const std::string& field : names) {
        auto stored = std::find_if(tableFields.begin(), tableFields.end(), [&](const auto& f) {
            return compareTextIgnoringAsciiCase(f, utf8ToAnsi(field)) == 0;
        });
        if (stored == tableFields.end())
            raise(kErrIndexFieldNotFound, "Cannot find index field '%s'", field.c_str());
        TABSIndexColumn column;
        column.fieldName = *stored;
        column.descending =
            desc.empty() ? options.Contains(db::TIndexOption::ixDescending) : listed(desc, field);
        column.caseInsensitive = caseIns.empty()
                                     ? options.Contains(db::TIndexOption::ixCaseInsensitive)
                                     : listed(caseIns, field);
        column.maxIndexedSize = 20;
        def.columns.push_back(column);
    }
    return def;
}

TABSConstraintDef keyConstraint(const TABSIndexDef& index) {
    TABSConstraintDef constraint;
    constraint.type =
        index.primary ? TABSConstraintType::ctPrimaryKey : TABSConstraintType::ctUnique;
    constraint.name = keyConstraintName(index);
    constraint.ownerName = index.name;
    for (const auto& column : index.columns)
        constraint.columns.push_back({-1, column.fieldName});
    return constraint;
}

TABSTableDefinitions tableDefinitions(const std::string& tableName,
                                      const std::vector<ColumnSpec>& columns,
                                      const db::TIndexDefs& indexes) {
    TABSTableDefinitions defs;
    std::vector<std::string> names;
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnSpec& column = columns[i];
        if (column.name.empty())
            raise(kErrMissingFieldName, "Missing field name. FieldNo=%d, table '%s'",
                  static_cast<int>(i + 1), tableName.c_str());
        bool text =
            isAnsiTextType(baseTypeOf(column.type)) || isWideTextType(baseTypeOf(column.type));
        if (text && column.size <= 0)
            raise(kErrFieldSize, "Cannot create table '%s' with field: %s %s(%d)",
                  tableName.c_str(), column.name.c_str(), "String", column.size);
        TABSFieldDefinition field;
        field.name = utf8ToAnsi(column.name);
        field.advancedType = column.type;
        field.baseType = baseTypeOf(column.type);
        field.size = column.size;
        defs.fields.push_back(field);
        names.push_back(field.name);
        if (column.required) {
            TABSConstraintDef notNull;
            notNull.type = TABSConstraintType::ctNotNull;
            notNull.name = "C_NotNull$" + field.name;
            notNull.ownerName = field.name;
            defs.constraints.push_back(notNull);
        }
    }
    for (int i = 0; i < indexes.Count(); ++i) {
        TABSIndexDef index =
            indexDefinition(indexes[i].Name, indexes[i].Fields, indexes[i].Options, {}, {}, names);
        defs.indexes.push_back(index);
        if (index.primary || index.unique)
            defs.constraints.push_back(keyConstraint(index));
    }
    return defs;
}

bool isConstraintError(uint32_t code) {
    return code == kErrPrimaryKey || code == kErrUnique || code == kErrNotNull ||
           code == kErrPrimaryKeyNull;
}

db::TBookmark encodeBookmark(TABSPageItemID id) {
    db::TBookmark bookmark(kBookmarkSize, '\0');
    id.store(reinterpret_cast<uint8_t*>(bookmark.data()));
    return bookmark;
}

std::optional<TABSPageItemID> decodeBookmark(const db::TBookmark& bookmark) {
    if (bookmark.size() != kBookmarkSize)
        return std::nullopt;
    return TABSPageItemID::load(reinterpret_cast<const uint8_t*>(bookmark.data()));
}

} // namespace

TABSTable::~TABSTable() {
    closeForDestruction();
}

template <typename Fn> auto TABSTable::withDatabase(Fn&& fn) {
    bool opened = false;
    TABSDatabase& database = findDatabase(opened);
    struct Closer {
        TABSDatabase& database;
        bool opened;
        ~Closer() {
            if (opened)
                database.Close();
        }
    } closer{database, opened};
    return fn(database);
}

void TABSTable::SetTableName(const std::string& name) {
    if (Active())
        db::raiseDatabaseError(db::errors::kOpenDataSet);
    tableName_ = name;
}

void TABSTable::SetIndexName(const std::string& name) {
    indexName_ = name;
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

void TABSTable::selectIndex() {
    if (!indexFieldNames_.empty()) {
        std::vector<std::string> fields;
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

void TABSTable::readDefinitions() {
    const TABSTableDefinitions& defs = table_->Definitions();
    FieldDefs().Clear();
    restructureFieldDefs_.Clear();
    for (const auto& field : defs.fields) {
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
        for (const auto& column : index.columns)
            fields += (fields.empty() ? "" : ";") + ansiToUtf8(column.fieldName);
        db::TIndexOptions options;
        if (index.primary)
            options.Include(db::TIndexOption::ixPrimary);
        if (index.unique && !index.primary)
            options.Include(db::TIndexOption::ixUnique);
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
    try {
        TABSDatabase& database = attachDatabase();
        auto lock = database.LockForRead();
        table_ = database.OpenTableData(tableName_);
        cursor_ = std::make_unique<TABSTableCursor>(*table_);
        readDefinitions();
        selectIndex();
    } catch (...) {
        cursorClose();
        throw;
    }
}

void TABSTable::cursorClose() {
    cursor_.reset();
    table_.reset();
    detachDatabase();
}

db::RecordBuffer TABSTable::values(const TABSTableCursor& cursor) const {
    return loadRecordValues(table_->Layout(), cursor.Record().data());
}

bool TABSTable::visible(const TABSTableCursor& cursor) {
    if (!Filtered())
        return true;
    db::RecordBuffer record = values(cursor);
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
        if (cursor_->Current()) {
            buffer = values(*cursor_);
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
    while (on && !visible(*cursor_))
        on = forward ? cursor_->Next() : cursor_->Prior();
    if (!on) {
        *cursor_ = saved;
        return false;
    }
    buffer = values(*cursor_);
    return true;
}

void TABSTable::cursorPost(const db::RecordBuffer& buffer, PostMode mode) {
    // Held until the cursor stands on the record stored.
    auto lock = Database()->LockForChange();
    std::vector<uint8_t> record = table_->NewRecord();
    // A refused record is wiped; a stored one moves to the cursor, which wipes it.
    const WipeAtExit wipeRecord([&record] { wipeBytes(record); });
    storeRecordValues(table_->Layout(), buffer, record.data());
    TABSPageItemID id = cursor_->RecordID();
    try {
        Database()->ApplyChange([&] {
            if (mode == PostMode::Update)
                table_->UpdateRecord(id, record.data());
            else
                id = table_->InsertRecord(record.data());
        });
    } catch (const EABSException& e) {
        if (isConstraintError(e.NativeError()))
            throw EABSEngineError(engineError::Wrapped, e.Message());
        throw;
    }
    cursor_->Land(id, std::move(record));
}

void TABSTable::cursorDelete() {
    TABSPageItemID id = cursor_->RecordID();
    Database()->ApplyChange([&] { table_->DeleteRecord(id); });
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
    std::vector<uint8_t> record(table_->Layout().recordSize());
    const WipeAtExit wipeRecord([&record] { wipeBytes(record); });
    return id && table_->ReadRecord(*id, record.data());
}

int TABSTable::cursorCompareBookmarks(const db::TBookmark& a, const db::TBookmark& b) {
    auto lock = Database()->LockForRead();
    auto first = decodeBookmark(a);
    auto second = decodeBookmark(b);
    if (!first || !second)
        return (first ? 1 : 0) - (second ? 1 : 0);
    if (TABSBTreeIndex* index = cursor_->Index()) {
        TABSTableCursor one(*table_), two(*table_);
        one.SetIndexName(index->def().name);
        two.SetIndexName(index->def().name);
        if (one.GotoRecord(*first) && two.GotoRecord(*second)) {
            uint32_t x = one.RecNo(), y = two.RecNo();
            return x < y ? -1 : x > y ? 1 : 0;
        }
    }
    return *first < *second ? -1 : *second < *first ? 1 : 0;
}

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
    buffer = values(walker);
    return true;
}

db::TBookmark TABSTable::cursorBookmarkAt(int recNo) {
    auto lock = Database()->LockForRead();
    TABSTableCursor walker = *cursor_;
    return seekVisible(walker, recNo) ? encodeBookmark(walker.RecordID()) : db::TBookmark();
}

// Structural operations.

bool TABSTable::Exists() {
    if (DatabaseName().empty())
        return false;
    try {
        return withDatabase(
            [&](TABSDatabase& database) { return database.TableExists(tableName_); });
    } catch (const std::exception&) {
        return false;
    }
}

void TABSTable::CreateTable() {
    std::vector<ColumnSpec> columns;
    if (FieldDefs().Count() > 0) {
        for (int i = 0; i < FieldDefs().Count(); ++i) {
            const db::TFieldDef& def = FieldDefs()[i];
            columns.push_back({def.Name, engineFieldType(def.DataType), def.Size, def.Required});
        }
    } else {
        for (int i = 0; i < Fields().Count(); ++i) {
            const db::TField& field = Fields()[i];
            if (field.FieldKind() != db::TFieldKind::fkData)
                continue;
            columns.push_back({field.FieldName(), engineFieldType(field.DataType()), field.Size(),
                               field.Required()});
        }
    }
    withDatabase([&](TABSDatabase& database) {
        database.CheckNotInTransaction("CreateTable");
        std::string name = utf8ToAnsi(tableName_);
        createTable(database, name, tableDefinitions(name, columns, indexDefs_));
    });
}

void TABSTable::DeleteTable() {
    if (Active())
        Close();
    withDatabase([&](TABSDatabase& database) { dropTable(database, utf8ToAnsi(tableName_)); });
}

void TABSTable::AddIndex(const std::string& name, const std::string& fields,
                         db::TIndexOptions options, const std::string& caseInsFields,
                         const std::string& descFields) {
    withDatabase([&](TABSDatabase& database) {
        database.CheckNotInTransaction("AddIndex");
        auto lock = database.LockForChange();
        if (!Active())
            database.RequireTableNotInUse(tableName_);
        auto table = database.OpenTableData(tableName_);
        std::vector<std::string> tableFields;
        for (const auto& field : table->Definitions().fields)
            tableFields.push_back(field.name);
        TABSIndexDef def =
            indexDefinition(name, fields, options, caseInsFields, descFields, tableFields);
        if (table->FindIndex(def.name))
            raise(kErrIndexExists, "Cannot create index '%s'. Index already exists", name.c_str());
        database.ApplyChange([&] { table->AddIndex(database.Session(), def); });
        if (Active())
            readDefinitions();
    });
}

void TABSTable::DeleteIndex(const std::string& name) {
    withDatabase([&](TABSDatabase& database) {
        database.CheckNotInTransaction("DeleteIndex");
        auto lock = database.LockForChange();
        if (!Active())
            database.RequireTableNotInUse(tableName_);
        auto table = database.OpenTableData(tableName_);
        TABSBTreeIndex* index = table->FindIndex(utf8ToAnsi(name));
        bool browsedByIt = Active() && index && cursor_->Index() == index;
        database.ApplyChange([&] { table->DropIndex(utf8ToAnsi(name)); });
        if (!Active())
            return;
        if (browsedByIt) {
            indexName_.clear();
            indexFieldNames_.clear();
            cursor_->SetIndexName({});
        }
        readDefinitions();
        if (browsedByIt)
            Refresh();
    });
}

bool TABSTable::FindKey(const std::vector<std::string>& keyValues) {
    if (!Active())
        db::raiseDatabaseError(db::errors::kClosedDataSet);
    if (State() == db::TDataSetState::dsEdit || State() == db::TDataSetState::dsInsert)
        Post();
    TABSBTreeIndex* index = cursor_->Index();
    if (!index)
        db::raiseDatabaseError(db::errors::kNoActiveIndex);
    const TABSRecordLayout& layout = table_->Layout();
    std::vector<uint8_t> key = table_->NewRecord();
    int parts = static_cast<int>(std::min(keyValues.size(), index->def().columns.size()));
    for (int i = 0; i < parts; ++i)
        storeFieldValue(layout,
                        layout.fieldNo(index->def().columns[static_cast<size_t>(i)].fieldName),
                        keyValues[static_cast<size_t>(i)], key.data());
    TABSTableCursor walker = *cursor_;
    {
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

void TABSTable::CopyTable(const std::string& newTableName, TABSDatabase* target) {
    withDatabase([&](TABSDatabase& database) {
        TABSDatabase& into = target ? *target : database;
        auto lock = database.LockForRead();
        auto from = database.OpenTableData(tableName_);
        createTable(into, utf8ToAnsi(newTableName), from->Definitions());
        auto to = into.OpenTableData(newTableName);
        copyRows(*from, into, *to);
    });
}

bool TABSTable::RestructureTable(std::string& log) {
    if (Active())
        db::raiseDatabaseError(db::errors::kOpenDataSet);
    return withDatabase([&](TABSDatabase& database) {
        database.CheckNotInTransaction("RestructureTable");
        const std::string name = utf8ToAnsi(tableName_);
        const std::string oldName = "OLD_" + name + "_" + newGuidText();
        std::vector<ColumnSpec> columns;
        for (const TABSAdvFieldDef& def : restructureFieldDefs_)
            columns.push_back({def.Name, def.DataType, def.Size, def.Required});
        TABSTableDefinitions definitions = tableDefinitions(name, columns, restructureIndexDefs_);

        renameTable(database, name, oldName);
        try {
            createTable(database, name, definitions);
        } catch (const std::exception& e) {
            log += formatText("Error restructuring table. Cannot create table due to error: %s",
                              e.what()) +
                   "\r\n";
            renameTable(database, oldName, name);
            return false;
        }
        try {
            auto from = database.OpenTableData(ansiToUtf8(oldName));
            auto to = database.OpenTableData(tableName_);
            copyRows(*from, database, *to);
        } catch (const std::exception& e) {
            log += std::string(e.what()) + "\r\n";
            dropTable(database, name);
            renameTable(database, oldName, name);
            return false;
        }
        try {
            dropTable(database, oldName);
        } catch (const std::exception& e) {
            log += formatText("Error restructuring table. Cannot delete table due to error: %s",
                              e.what()) +
                   "\r\n";
            return false;
        }
        return true;
    });
}

} // namespace korvane::engine
