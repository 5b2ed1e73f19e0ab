/*
 * Creates, drops and renames tables in a database file, and reads or writes a table's definitions
 * and counters through the page numbers in its catalogue entry. The three structural changes share
 * one helper, which takes the tables lock, runs the change on the session and commits before
 * unlocking. Looking up a table and reading or writing its definitions and counters take no lock
 * and commit nothing here, so the structural changes can call them on their own session.
 */
#include "engine/storage/TableFiles.h"

#include "engine/errors/NativeErrors.h"
#include "engine/storage/InternalFile.h"
#include "platform/os/ScopeGuard.h"

namespace korvane::engine {
namespace {

constexpr int32_t kLockBytesPerConnection = 12;

// Relies on the order of the enum: a type declared between aftAutoInc and aftAutoIncCardinal
// counts as auto-increment.
bool isAutoIncrement(TABSAdvancedFieldType type) {
    return type >= TABSAdvancedFieldType::aftAutoInc &&
           type <= TABSAdvancedFieldType::aftAutoIncCardinal;
}

// Runs a structural change under the tables lock and commits it; any error cancels the
// session's changes.
template <typename Change>
auto underTablesLock(TABSDatabaseFile& file, StorageSession& session, Change change) {
    TABSDiskPageManager& manager = file.pageManager();
    uint64_t position = manager.layout().tablesLockPosition();
    // A failed lock raises before either guard exists, so a lock this call never got is not
    // released.
    if (!manager.LockByte(position))
        raise<nativeError::TablesLocked>();
    // Undone in the opposite order: the changes cancelled, then the lock let go.
    const auto unlock = onFailure([&] { manager.UnlockByte(position); });
    const auto cancel = onFailure([&] { session.CancelChanges(); });
    auto result = change();
    // Committed while the lock is still held, so the next holder starts from the finished change.
    // If this raises, both guards run.
    session.ApplyChanges();
    manager.UnlockByte(position);
    return result;
}

} // namespace

TABSTableListItem FindTable(TABSDatabaseFile& file, PageStore& store, const std::string& name) {
    auto item = TABSTableListFile(store, file.tableListPageNo()).OpenTable(name);
    if (!item)
        raise<nativeError::TableNotFound>(name.c_str());
    return *item;
}

// The definitions are stored compressed and must be read and written with the compressed calls;
// the counters use the plain ones.
TABSTableDefinitions ReadTableDefinitions(PageStore& store, const TABSTableListItem& table) {
    return TABSTableDefinitions::fromStream(
        TABSInternalDBTransactedAccessFile(store, table.metaDataFilePageNo, PageType::TableMetaData)
            .ReadDecompressed());
}

void WriteTableDefinitions(PageStore& store, const TABSTableListItem& table,
                           const TABSTableDefinitions& definitions) {
    TABSInternalDBTransactedAccessFile(store, table.metaDataFilePageNo, PageType::TableMetaData)
        .WriteCompressed(definitions.toStream());
}

TABSTableCounters ReadTableCounters(PageStore& store, const TABSTableListItem& table) {
    return TABSTableCounters::fromBytes(
        TABSInternalDBTransactedAccessFile(store, table.mostUpdatedFilePageNo,
                                           PageType::TableMostUpdated)
            .Read());
}

void WriteTableCounters(PageStore& store, const TABSTableListItem& table,
                        const TABSTableCounters& counters) {
    TABSInternalDBTransactedAccessFile(store, table.mostUpdatedFilePageNo,
                                       PageType::TableMostUpdated)
        .Write(counters.toBytes());
}

// definitions is taken by value: the identifiers filled in here and the changes build makes reach
// the file but not the caller's own object.
TABSTableListItem CreateTable(TABSDatabaseFile& file, StorageSession& session,
                              const std::string& name, TABSTableDefinitions definitions,
                              const BuildTableContents& build) {
    if (definitions.fields.empty())
        raise<nativeError::NoFieldsSpecified>();
    return underTablesLock(file, session, [&] {
        TABSTableListFile list(session, file.tableListPageNo());
        // AddTable makes the same test, but last; testing here raises before identifiers are drawn
        // and files made.
        if (list.TableExists(name))
            raise<nativeError::TableAlreadyExists>(name.c_str());
        TABSTableListItem table;
        table.tableName = name;
        table.tableId = session.GetNextObjectID();
        TABSTableCounters counters;
        for (auto& field : definitions.fields) {
            if (field.objectId == -1)
                field.objectId = session.GetNextObjectID();
            // One counter per auto-increment field, in field order. If only the second and fourth
            // fields are auto-increment, the list is {0, 0} and its second entry stands for the
            // fourth field.
            if (isAutoIncrement(field.advancedType))
                counters.autoIncValues.push_back(0);
        }
        for (auto& index : definitions.indexes)
            if (index.objectId == -1)
                index.objectId = session.GetNextObjectID();
        for (auto& constraint : definitions.constraints)
            if (constraint.objectId == -1)
                constraint.objectId = session.GetNextObjectID();

        // Room for each allowed connection: 10 connections give 10 x 12 = 120 bytes.
        table.locksFilePageNo =
            TABSInternalDBDirectAccessFile::Create(session, PageType::TableLocks, table.tableId,
                                                   file.maxConnections() * kLockBytesPerConnection);
        table.metaDataFilePageNo = TABSInternalDBTransactedAccessFile::Create(
            session, PageType::TableMetaData, table.tableId, TABSCompressionAlgorithm::ZLIB);
        table.mostUpdatedFilePageNo = TABSInternalDBTransactedAccessFile::Create(
            session, PageType::TableMostUpdated, table.tableId);
        if (build)
            build(session, table.tableId, definitions);
        WriteTableCounters(session, table, counters);
        WriteTableDefinitions(session, table, definitions);
        // The page numbers are passed as locks, counters, definitions, not in the field order of
        // TABSTableListItem. All are int32_t, so a swap would compile unnoticed.
        list.AddTable(table.tableId, name, table.locksFilePageNo, table.mostUpdatedFilePageNo,
                      table.metaDataFilePageNo);
        return table;
    });
}

void DeleteTable(TABSDatabaseFile& file, StorageSession& session, const std::string& name,
                 const DropTableContents& drop) {
    underTablesLock(file, session, [&] {
        TABSTableListFile list(session, file.tableListPageNo());
        auto table = list.OpenTable(name);
        if (!table)
            raise<nativeError::TableNotExists>(name.c_str());
        // The definitions are read only when drop is given, and must be read while their file
        // still exists, hence before the deletes.
        if (drop)
            drop(session, *table, ReadTableDefinitions(session, *table));
        TABSInternalDBTransactedAccessFile(session, table->locksFilePageNo, PageType::TableLocks)
            .Delete();
        TABSInternalDBTransactedAccessFile(session, table->metaDataFilePageNo,
                                           PageType::TableMetaData)
            .Delete();
        TABSInternalDBTransactedAccessFile(session, table->mostUpdatedFilePageNo,
                                           PageType::TableMostUpdated)
            .Delete();
        list.RemoveTable(name);
        // The value is not used; underTablesLock stores the result of the change, so the lambda
        // cannot return void.
        return true;
    });
}

// Only the catalogue entry changes. The table's files are reached by page number, not by name, so
// they stay as they are.
void RenameTable(TABSDatabaseFile& file, StorageSession& session, const std::string& name,
                 const std::string& newName) {
    underTablesLock(file, session, [&] {
        TABSTableListFile(session, file.tableListPageNo()).RenameTable(name, newName);
        return true;
    });
}

} // namespace korvane::engine
