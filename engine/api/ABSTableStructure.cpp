// TABSTable's structural operations: creating, dropping, copying and restructuring its
// table and adding or dropping its indexes, each on the table's database, which is opened
// for the call when it was closed.
#include "engine/api/ABSDatabase.h"
#include "engine/api/ABSTable.h"
#include "engine/api/Guid.h"
#include "engine/api/RecordValues.h"
#include "engine/api/TableStructure.h"
#include "engine/errors/NativeErrors.h"
#include "platform/os/CodePage.h"
#include "platform/os/Collation.h"

#include <algorithm>

namespace korvane::engine {
namespace {

// A column as CreateTable and RestructureTable receive it.
struct ColumnSpec {
    std::string name; // UTF-8
    // The engine's type; CreateTable converts platform types before filling this in.
    TABSAdvancedFieldType type;
    // Must be above zero for text types; tableDefinitions does not check it for the others.
    int size;
    // Becomes a separate not-null constraint owned by the column.
    bool required;
};

// Compares without ASCII case, as field lookups here do.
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
        raise<nativeError::InvalidIndexName>(name.c_str());
    // The order of this list becomes the column order of the index. An empty list is refused,
    // since an index needs at least one column.
    std::vector<std::string> names = db::splitFieldList(fields);
    if (names.empty())
        raise<nativeError::NoIndexField>(fields.c_str());
    std::vector<std::string> caseIns = db::splitFieldList(caseInsFields);
    std::vector<std::string> desc = db::splitFieldList(descFields);
    TABSIndexDef def;
    def.name = utf8ToAnsi(name);
    def.primary = options.Contains(db::TIndexOption::ixPrimary);
    // Primary implies unique, so ixPrimary alone sets both flags.
    def.unique = def.primary || options.Contains(db::TIndexOption::ixUnique);
    for (const std::string& field : names) {
        // The table's names are ANSI, so the caller's UTF-8 name is converted before comparing.
        auto stored = std::find_if(tableFields.begin(), tableFields.end(), [&](const auto& f) {
            return compareTextIgnoringAsciiCase(f, utf8ToAnsi(field)) == 0;
        });
        if (stored == tableFields.end())
            raise<nativeError::IndexFieldNotFound>(field.c_str());
        TABSIndexColumn column;
        // Takes the table's spelling: asking for "city" on a field City stores City.
        column.fieldName = *stored;
        // A non-empty list decides alone and the option is then ignored: fields "A;B" with
        // descFields "B" and ixDescending set give A ascending and B descending. With an empty
        // list the option holds for each column. Case-insensitivity below follows the same rule.
        column.descending =
            desc.empty() ? options.Contains(db::TIndexOption::ixDescending) : listed(desc, field);
        column.caseInsensitive = caseIns.empty()
                                     ? options.Contains(db::TIndexOption::ixCaseInsensitive)
                                     : listed(caseIns, field);
        column.maxIndexedSize = TABSIndexColumn::kDefaultMaxIndexedSize;
        def.columns.push_back(column);
    }
    return def;
}

// Builds the constraint that goes with a key index, tied to it by ownerName. Call it only for a
// primary or unique index, because anything not primary comes out as ctUnique.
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

// Checks and converts the columns first, then the indexes, because each index field is looked up
// among the column names gathered on the way. The first bad column or index raises, and nothing in
// the database has been touched by then.
TABSTableDefinitions tableDefinitions(const std::string& tableName,
                                      const std::vector<ColumnSpec>& columns,
                                      const db::TIndexDefs& indexes) {
    TABSTableDefinitions defs;
    std::vector<std::string> names;
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnSpec& column = columns[i];
        // The position is reported counting from 1, so a nameless third column, at i = 2, is
        // reported as 3.
        if (column.name.empty())
            raise<nativeError::MissingFieldName>(static_cast<int>(i + 1), tableName.c_str());
        bool text =
            isAnsiTextType(baseTypeOf(column.type)) || isWideTextType(baseTypeOf(column.type));
        if (text && column.size <= 0)
            raise<nativeError::InvalidFieldSize>(tableName.c_str(), column.name.c_str(), "String",
                                                 column.size);
        TABSFieldDefinition field;
        field.name = utf8ToAnsi(column.name);
        field.advancedType = column.type;
        field.baseType = baseTypeOf(column.type);
        field.size = column.size;
        defs.fields.push_back(field);
        // Kept in ANSI, the form indexDefinition expects for the table's fields.
        names.push_back(field.name);
        if (column.required) {
            TABSConstraintDef notNull;
            notNull.type = TABSConstraintType::ctNotNull;
            // A required field City gets the constraint C_NotNull$City.
            notNull.name = "C_NotNull$" + field.name;
            notNull.ownerName = field.name;
            defs.constraints.push_back(notNull);
        }
    }
    for (int i = 0; i < indexes.Count(); ++i) {
        // The two empty lists make every column of the index follow the index's own options.
        TABSIndexDef index =
            indexDefinition(indexes[i].Name, indexes[i].Fields, indexes[i].Options, {}, {}, names);
        defs.indexes.push_back(index);
        // A plain index gets no constraint.
        if (index.primary || index.unique)
            defs.constraints.push_back(keyConstraint(index));
    }
    return defs;
}

} // namespace

// The body is in this source file, so only code here can instantiate it.
template <typename Fn> auto TABSTable::withDatabase(Fn&& fn) {
    bool opened = false;
    TABSDatabase& database = findDatabase(opened);
    // Closing from a destructor covers a throwing fn as well as a normal return. The result of fn
    // is built before the database closes, so it must not refer to anything that closing releases.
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

bool TABSTable::Exists() {
    // Without a database name there is nothing to look in, so no database is opened.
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
            // Only fields of kind fkData become columns; other kinds are skipped.
            if (field.FieldKind() != db::TFieldKind::fkData)
                continue;
            columns.push_back({field.FieldName(), engineFieldType(field.DataType()), field.Size(),
                               field.Required()});
        }
    }
    withDatabase([&](TABSDatabase& database) {
        database.CheckNotInTransaction("CreateTable");
        std::string name = utf8ToAnsi(tableName_);
        // The definitions are complete before createTable is entered, so an invalid column or
        // index raises before anything is created.
        createTable(database, name, tableDefinitions(name, columns, indexDefs_));
    });
}

void TABSTable::DeleteTable() {
    // This dataset's own cursor and table data must be released before the table is dropped;
    // withDatabase then connects again if closing disconnected the database.
    if (Active())
        Close();
    withDatabase([&](TABSDatabase& database) { dropTable(database, utf8ToAnsi(tableName_)); });
}

void TABSTable::AddIndex(const std::string& name, const std::string& fields,
                         db::TIndexOptions options, const std::string& caseInsFields,
                         const std::string& descFields) {
    withDatabase([&](TABSDatabase& database) {
        database.CheckNotInTransaction("AddIndex");
        // Held to the end, so the duplicate check and the addition see the same table.
        auto lock = database.LockForChange();
        // An open dataset is itself using the table, so the check is made only when it is closed.
        if (!Active())
            database.RequireTableNotInUse(tableName_);
        auto table = database.OpenTableData(tableName_);
        std::vector<std::string> tableFields;
        for (const auto& field : table->Definitions().fields)
            tableFields.push_back(field.name);
        TABSIndexDef def =
            indexDefinition(name, fields, options, caseInsFields, descFields, tableFields);
        if (table->FindIndex(def.name))
            raise<nativeError::IndexExists>(name.c_str());
        database.ApplyChange([&] { table->AddIndex(database.Session(), def); });
        // Brings IndexDefs and the restructure lists up to date; a closed dataset's lists stay as
        // they were.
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
        // Must be worked out before the drop, after which the index pointer may no longer be used.
        // An unknown name gives null here, so it never counts as the browsing order.
        bool browsedByIt = Active() && index && cursor_->Index() == index;
        database.ApplyChange([&] { table->DropIndex(utf8ToAnsi(name)); });
        if (!Active())
            return;
        // Both properties are emptied and the cursor is moved to natural order before Refresh,
        // which would otherwise read through the dropped index.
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

void TABSTable::CopyTable(const std::string& newTableName, TABSDatabase* target) {
    withDatabase([&](TABSDatabase& database) {
        TABSDatabase& into = target ? *target : database;
        // Covers reading the definitions and copying the rows, so both come from the same state of
        // the source.
        auto lock = database.LockForRead();
        auto from = database.OpenTableData(tableName_);
        createTable(into, utf8ToAnsi(newTableName), from->Definitions());
        // OpenTableData takes the UTF-8 name, whereas createTable above takes the ANSI one.
        auto to = into.OpenTableData(newTableName);
        copyRows(*from, into, *to);
    });
}

bool TABSTable::RestructureTable(std::string& log) {
    // The table is about to be renamed and replaced, so this dataset may not hold it open.
    if (Active())
        db::raiseDatabaseError(db::errors::kOpenDataSet);
    return withDatabase([&](TABSDatabase& database) {
        database.CheckNotInTransaction("RestructureTable");
        const std::string name = utf8ToAnsi(tableName_);
        // A table Items is set aside as OLD_Items_ followed by a new GUID, which keeps it apart
        // from the leftovers of other runs.
        const std::string oldName = "OLD_" + name + "_" + newGuidText();
        std::vector<ColumnSpec> columns;
        for (const TABSAdvFieldDef& def : restructureFieldDefs_)
            columns.push_back({def.Name, def.DataType, def.Size, def.Required});
        // Built before the rename, so an invalid column or index raises while the table still
        // stands under its own name.
        TABSTableDefinitions definitions = tableDefinitions(name, columns, restructureIndexDefs_);

        // Frees the original name for the new table; the failure paths below up to the row copy
        // rename the old one back.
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
            // Both table references live inside the try block, so they are released before the
            // handler drops and renames the tables.
            auto from = database.OpenTableData(ansiToUtf8(oldName));
            auto to = database.OpenTableData(tableName_);
            copyRows(*from, database, *to);
        } catch (const std::exception& e) {
            log += std::string(e.what()) + "\r\n";
            // The partly filled new table occupies the original name and has to go before the old
            // one can take it back.
            dropTable(database, name);
            renameTable(database, oldName, name);
            return false;
        }
        // The rows are already in the new table, so nothing is rolled back from here on: a failed
        // drop is logged and returns false with the new table in place.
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
