/*
 * Runs SQL statements on a connected database. Opening a table gives the executor a DatabaseTable,
 * which turns stored records into SQL rows for reading and SQL rows into records for changes, with
 * row ids that encode a record's address. Reads walk the records in natural order, follow an index
 * to equal text values, or hand out packed records in an index's order; the index paths report
 * when no index fits. Changes run between beginBatch and commitBatch or cancelBatch, and table
 * locks sit in a set shared through the catalog. Structural statements go to TABSTable or to
 * engine functions.
 */
#include "engine/api/DatabaseCatalog.h"

#include "engine/api/ABSEngineError.h"
#include "engine/api/ABSTable.h"
#include "engine/api/PackedTableRows.h"
#include "engine/api/SqlRowValues.h"
#include "engine/api/TableStructure.h"
#include "engine/errors/NativeErrors.h"
#include "engine/records/PackedRecords.h"
#include "engine/sql/ColumnScope.h"
#include "engine/storage/TableListFile.h"
#include "platform/os/CodePage.h"
#include "platform/os/Collation.h"
#include "platform/os/ScopeGuard.h"
#include "platform/os/Secret.h"

#include <algorithm>
#include <cstdint>

namespace korvane::engine {

namespace {

bool isConstraintError(uint32_t code) {
    return code == nativeError::NotNull || code == nativeError::PrimaryKeyNull ||
           code == nativeError::PrimaryKeyViolated || code == nativeError::UniqueViolated;
}

// Constraint errors of a statement's posts arrive as the table component's do.
template <typename Change> void posting(Change&& change) {
    try {
        // Only the message of a constraint error survives the wrapping; its native code is
        // replaced by Wrapped.
        change();
    } catch (const EABSException& error) {
        if (isConstraintError(error.NativeError()))
            throw EABSEngineError(engineError::Wrapped, error.Message());
        // A bare throw passes the caught object itself on, so a derived exception type and its
        // native code stay intact.
        throw;
    }
}

// A row id is its page number above its item number's 16 bits.
constexpr unsigned kItemNoBits = 16;

// Id 327683 is 5 * 65536 + 3, so it gives page 5, item 3. toRowId is the inverse.
TABSPageItemID toPageItemID(sql::RowId id) {
    return {static_cast<int32_t>(id >> kItemNoBits),
            static_cast<uint16_t>(id & ((sql::RowId{1} << kItemNoBits) - 1))};
}

// The page number goes through uint32_t first, so that widening it to a row id cannot spread a
// sign bit into the higher bits.
sql::RowId toRowId(TABSPageItemID id) {
    return (static_cast<sql::RowId>(static_cast<uint32_t>(id.pageNo)) << kItemNoBits) | id.itemNo;
}

// Where each of the index's records stands among the records read in natural order, which
// come page by page in ascending address order. Every record must be in both lists once.
std::vector<size_t> positionsOf(const std::vector<TABSPageItemID>& inOrder,
                                const std::vector<TABSPageItemID>& read) {
    // Equal lengths, together with the handedOut check below, make the result a permutation: no
    // record can be left out without another being repeated or unknown.
    if (read.size() != inOrder.size())
        raise<nativeError::IndexRecord>();
    // The position of the first record read on each page: an entry then finds its record
    // among the few on its page.
    constexpr size_t kNone = SIZE_MAX;
    // Indexed by page number. Records read on pages 3, 3 and 5 give entry 3 the value 0, entry 5
    // the value 2, and kNone to the rest.
    std::vector<size_t> firstOnPage;
    for (size_t at = 0; at < read.size(); ++at) {
        const auto page = static_cast<size_t>(read[at].pageNo);
        if (page >= firstOnPage.size())
            firstOnPage.resize(page + 1, kNone);
        if (firstOnPage[page] == kNone)
            firstOnPage[page] = at;
    }
    std::vector<size_t> positions;
    positions.reserve(inOrder.size());
    std::vector<bool> handedOut(read.size());
    for (TABSPageItemID record : inOrder) {
        const auto page = static_cast<size_t>(record.pageNo);
        // A page on which nothing was read gives kNone, which is beyond every valid position, so
        // the search loop is skipped and the check after it raises.
        size_t at = page < firstOnPage.size() ? firstOnPage[page] : kNone;
        while (at < read.size() && read[at].pageNo == record.pageNo && read[at] != record)
            ++at;
        // Raises when the index names a record that was not read, or names the same record a
        // second time.
        if (at >= read.size() || read[at] != record || handedOut[at])
            raise<nativeError::IndexRecord>();
        handedOut[at] = true;
        positions.push_back(at);
    }
    return positions;
}

// One open table as a statement sees it. Lock and batch are separate states: the destructor gives
// back a lock this object still holds, while a batch lasts until commitBatch or cancelBatch ends
// it.
class DatabaseTable : public sql::SqlTable {
public:
    DatabaseTable(TABSDatabaseCatalog& catalog, TABSDatabase& database,
                  std::shared_ptr<TABSTableData> table)
        : catalog_(catalog), database_(database), table_(std::move(table)),
          columns_(sqlColumns(table_->Layout())), key_(ansiUpperCase(table_->Name())) {}
    ~DatabaseTable() override {
        if (locked_)
            unlock();
    }

    const std::vector<sql::SqlColumn>& columns() const override { return columns_; }

    // Statements read every row before they change any, so the walk needs no cursor that
    // survives changes.
    void scan(const sql::RowVisitor& visit) override {
        table_->Records().forEachRecord([&](TABSPageItemID id, const uint8_t* record) {
            sql::SqlRow current = loadSqlRow(table_->Layout(), record);
            // The row is wiped as soon as the visitor returns or throws, so a visitor that needs
            // values later must take its own copy.
            const WipeAtExit wipeCurrent([&current] { sql::wipeValues(current); });
            return visit(toRowId(id), current);
        });
    }

    // Returns false, without having visited anything, when the value is not text or no index
    // suits; the caller must then find the rows another way. True means the index answered, even
    // if no row matched.
    bool scanEqual(int column, const sql::Value& value, const sql::RowVisitor& visit) override {
        const std::string* text = std::get_if<std::string>(&value);
        TABSBTreeIndex* index = indexFor(column);
        if (!text || !index)
            return false;
        TABSTableCursor cursor(*table_);
        cursor.SetIndexName(index->def().name);
        // The search key has the shape of a whole record with just this column filled in, which is
        // enough because indexFor picks an index that begins with the column.
        std::vector<uint8_t> key = table_->NewRecord();
        table_->Layout().setString(key.data(), column, *text);
        for (bool on = cursor.FindKey(key.data(), 1); on; on = cursor.Next()) {
            sql::SqlRow current = row(cursor);
            const WipeAtExit wipeCurrent([&current] { sql::wipeValues(current); });
            // A null or non-text value gives a null pointer here and ends the run, as a different
            // text does.
            const auto* stored = std::get_if<std::string>(&current[static_cast<size_t>(column)]);
            // Equal keys stand together; the first different one ends the run.
            if (!stored || compareAnsiText(*stored, *text, false) != 0)
                break;
            // A visitor that wants no more rows ends the walk, but the scan still counts as
            // answered and returns true.
            if (!visit(toRowId(cursor.RecordID()), current))
                break;
        }
        return true;
    }

    bool scanOrdered(const std::vector<sql::OrderColumn>& order,
                     const sql::RowVisitor& visit) override {
        // All records are read and packed before the first visit, so a visitor that stops early
        // saves only the loading of the remaining rows.
        std::shared_ptr<const sql::StoredRows> rows = storedInOrder(order);
        if (!rows)
            return false;
        // While row 0 is loaded row 8 is prefetched, and so on; the last eight rows have nothing
        // ahead of them to fetch.
        constexpr size_t kAhead = 8;
        for (size_t i = 0; i < rows->size(); ++i) {
            if (i + kAhead < rows->size())
                rows->prefetch(i + kAhead);
            sql::SqlRow row;
            const WipeAtExit wipeRow([&row] { sql::wipeValues(row); });
            rows->load(i, row);
            if (!visit(rows->id(i), row))
                break;
        }
        return true;
    }

    // The index gives only the order: records read in it would visit the record pages at
    // random, so they are read and packed in natural order and handed out in the index's.
    std::shared_ptr<const sql::StoredRows>
    storedInOrder(const std::vector<sql::OrderColumn>& order) override {
        // A null result tells the caller that no index gives this order and that it has to sort by
        // itself.
        TABSBTreeIndex* index = indexInOrder(order);
        if (!index)
            return nullptr;
        const std::vector<TABSPageItemID> inOrder = index->recordsInOrder();
        // An index that lacks records cannot give the order of all of them.
        if (inOrder.size() != table_->RecordCount())
            return nullptr;
        auto rows = std::make_shared<PackedTableRows>(table_->Layout(), inOrder.size());
        std::vector<TABSPageItemID> read;
        read.reserve(inOrder.size());
        // Ids and records are appended in step, so a position in read is also the record's number
        // in rows->records(). Skipping one of the two for any record would pair ids with the wrong
        // data.
        table_->Records().forEachRecord([&](TABSPageItemID id, const uint8_t* record) {
            read.push_back(id);
            rows->records().append(record);
            return true;
        });
        // If natural order read records A, B, C and the index lists C, A, B, the positions are 2,
        // 0, 1. An index with the right count but wrong or repeated records raises here instead of
        // giving a wrong result.
        const std::vector<size_t> positions = positionsOf(inOrder, read);
        for (size_t i = 0; i < positions.size(); ++i)
            rows->add(positions[i], toRowId(inOrder[i]));
        return rows;
    }

    // Fails if the table's key is already in the catalog's set, whichever DatabaseTable put it
    // there, this one included. It does not wait.
    bool tryLock() override {
        if (!catalog_.lockedTables().insert(key_).second)
            return false;
        locked_ = true;
        return true;
    }
    // Call only while holding the lock: the key is erased without asking who inserted it, so a
    // stray call would free another statement's lock.
    void unlock() override {
        catalog_.lockedTables().erase(key_);
        locked_ = false;
    }

    void beginBatch() override {
        // Remembers whether the transaction is this batch's own, since only then may the batch
        // commit it or roll it back.
        ownTransaction_ = !database_.InTransaction();
        if (ownTransaction_)
            database_.StartTransaction();
    }
    void commitBatch() override {
        if (ownTransaction_)
            database_.Commit();
        // Cleared only after Commit has returned: if it throws, the flag is still set and a
        // following cancelBatch rolls back.
        ownTransaction_ = false;
    }
    // In a batch that joined an open transaction nothing is undone here; the changes stand or fall
    // with that transaction.
    void cancelBatch() override {
        if (ownTransaction_)
            database_.Rollback();
        ownTransaction_ = false;
    }

    void insertRow(const sql::SqlRow& values) override {
        std::vector<uint8_t> record = recordOf(values);
        // The guard wipes the encoded row on every way out, including when the insert raises.
        const WipeAtExit wipeRecord([&record] { wipeBytes(record); });
        posting([&] { database_.ApplyChange([&] { table_->InsertRecord(record.data()); }); });
    }
    void updateRow(sql::RowId id, const sql::SqlRow& values) override {
        // The new record is built from values alone, without reading the stored one, so values
        // must describe the whole row and not just the changed columns.
        std::vector<uint8_t> record = recordOf(values);
        const WipeAtExit wipeRecord([&record] { wipeBytes(record); });
        posting([&] {
            database_.ApplyChange([&] { table_->UpdateRecord(toPageItemID(id), record.data()); });
        });
    }
    void deleteRow(sql::RowId id) override {
        // Deletion is not wrapped in posting, so its errors reach the caller with their own codes.
        database_.ApplyChange([&] { table_->DeleteRecord(toPageItemID(id)); });
    }

private:
    sql::SqlRow row(const TABSTableCursor& cursor) const {
        return loadSqlRow(table_->Layout(), cursor.Record().data());
    }

    // The caller owns the returned bytes and has to wipe them, as insertRow and updateRow do.
    std::vector<uint8_t> recordOf(const sql::SqlRow& values) const {
        std::vector<uint8_t> record = table_->NewRecord();
        storeSqlRow(table_->Layout(), values, record.data());
        return record;
    }

    // An index whose first column is this one, compared with case like the statement.
    TABSBTreeIndex* indexFor(int column) const {
        const std::string& name = table_->Layout().field(column).name;
        for (const auto& index : table_->Indexes().all()) {
            // Taking front() relies on each index having at least one column.
            const TABSIndexColumn& first = index->def().columns.front();
            if (!first.caseInsensitive && compareTextIgnoringAsciiCase(first.fieldName, name) == 0)
                return index.get();
        }
        return nullptr;
    }

    // An index that sorts as ORDER BY does: leading columns these, same directions, text
    // with case. Other field types are loaded as text but indexed by value, so they do not
    // qualify.
    TABSBTreeIndex* indexInOrder(const std::vector<sql::OrderColumn>& order) const {
        for (const auto& index : table_->Indexes().all()) {
            const std::vector<TABSIndexColumn>& columns = index->def().columns;
            // An index on City and Name can serve ORDER BY City, its further column merely
            // ordering the ties, but an index on City alone cannot serve ORDER BY City, Name.
            if (columns.size() < order.size())
                continue;
            bool fits = true;
            for (size_t i = 0; i < order.size() && fits; ++i) {
                const sql::SqlColumn& column = columns_[static_cast<size_t>(order[i].column)];
                // Directions must match column by column: an ascending index is not read backwards
                // to serve a descending order. With an empty order nothing is compared and the
                // first index fits.
                fits =
                    (column.type == sql::SqlType::String || column.type == sql::SqlType::Integer) &&
                    !columns[i].caseInsensitive && columns[i].descending == order[i].descending &&
                    compareTextIgnoringAsciiCase(columns[i].fieldName,
                                                 table_->Layout().field(order[i].column).name) == 0;
            }
            if (fits)
                return index.get();
        }
        return nullptr;
    }

    // Catalog and database are held by reference, so both must outlive this object.
    TABSDatabaseCatalog& catalog_;
    TABSDatabase& database_;
    // Must stay declared before columns_ and key_: members are initialized in declaration order,
    // and those two are computed from table_ after the constructor's argument has been moved into
    // it.
    std::shared_ptr<TABSTableData> table_;
    std::vector<sql::SqlColumn> columns_;
    // Upper case, so that differently cased spellings of a table's name meet in one lock entry.
    std::string key_;
    bool locked_ = false;
    // True only during a batch that started the transaction itself.
    bool ownTransaction_ = false;
};

db::TFieldType fieldTypeOf(sql::ColumnType type) {
    using C = sql::ColumnType;
    using F = db::TFieldType;
    switch (type) {
    case C::String:
        return F::ftString;
    case C::SmallInt:
        return F::ftSmallint;
    case C::Integer:
        return F::ftInteger;
    case C::LargeInt:
        return F::ftLargeint;
    case C::AutoInc:
        return F::ftAutoInc;
    case C::Double:
        return F::ftFloat;
    case C::Boolean:
        return F::ftBoolean;
    case C::Date:
        return F::ftDate;
    case C::Time:
        return F::ftTime;
    case C::DateTime:
        return F::ftDateTime;
    case C::Memo:
        return F::ftMemo;
    case C::Blob:
        return F::ftBlob;
    }
    // Reached only by a value that is none of the cases above.
    return F::ftUnknown;
}

// Builds the field list that index definitions take: City and Name become "City;Name", and no
// names give an empty string.
std::string joined(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ";") + name;
    return list;
}

[[noreturn]] void notSupported(const char* statement) {
    raise<nativeError::StatementNotSupported>(statement);
}

} // namespace

std::unique_ptr<sql::SqlTable> TABSDatabaseCatalog::openTable(const std::string& name) {
    return std::make_unique<DatabaseTable>(*this, database_, database_.OpenTableData(name));
}

void TABSDatabaseCatalog::createTable(const sql::TABSSQLCreateTable& statement) {
    TABSTable table;
    // The table component finds its database by database and session name, so both are copied from
    // this connection.
    table.SetDatabaseName(database_.DatabaseName());
    table.SetSessionName(database_.SessionName());
    table.SetTableName(statement.tableName);
    for (const sql::ColumnDefinition& column : statement.columns)
        table.FieldDefs().Add(column.name, fieldTypeOf(column.type), column.size, column.notNull);
    // A key on OrderNo and LineNo of table Orders becomes index PK_Orders on "OrderNo;LineNo". It
    // has to be in IndexDefs before CreateTable runs.
    if (!statement.primaryKey.empty()) {
        db::TIndexOptions primary;
        primary.Include(db::TIndexOption::ixPrimary);
        table.IndexDefs().Add("PK_" + statement.tableName, joined(statement.primaryKey), primary);
    }
    table.CreateTable();
    db::TIndexOptions unique;
    unique.Include(db::TIndexOption::ixUnique);
    // Each unique column gets an index of its own once the table exists, such as UQ_Orders_Code
    // for column Code of Orders.
    for (const sql::ColumnDefinition& column : statement.columns) {
        if (column.unique)
            table.AddIndex("UQ_" + statement.tableName + "_" + column.name, column.name, unique);
    }
}

void TABSDatabaseCatalog::createIndex(const sql::TABSSQLCreateIndex& statement) {
    TABSTable table;
    table.SetDatabaseName(database_.DatabaseName());
    table.SetSessionName(database_.SessionName());
    table.SetTableName(statement.tableName);
    std::vector<std::string> fields, descending;
    // City, Name DESC gives the fields "City;Name" and the descending list "Name": a descending
    // column appears in both.
    for (const sql::IndexColumn& column : statement.columns) {
        fields.push_back(column.name);
        if (column.descending)
            descending.push_back(column.name);
    }
    db::TIndexOptions options;
    if (statement.unique)
        options.Include(db::TIndexOption::ixUnique);
    // Without descending columns the list must stay empty: an empty list with the option unset
    // means every column ascends.
    table.AddIndex(statement.indexName, joined(fields), options, {}, joined(descending));
}

void TABSDatabaseCatalog::dropTable(const sql::TABSSQLDropTable& statement) {
    // Fails with 10028 before touching anything when the table is missing.
    database_.OpenTableData(statement.tableName);
    // The engine:: prefix is needed, since inside this class a plain dropTable would find the
    // member function. The table opened above was a temporary and is already released.
    engine::dropTable(database_, utf8ToAnsi(statement.tableName));
}

void TABSDatabaseCatalog::dropIndex(const sql::TABSSQLDropIndex& statement) {
    TABSTable table;
    table.SetDatabaseName(database_.DatabaseName());
    table.SetSessionName(database_.SessionName());
    table.SetTableName(statement.tableName);
    table.DeleteIndex(statement.indexName);
}

void TABSDatabaseCatalog::alterTable(const sql::TABSSQLAlterTable&) {
    notSupported("ALTER TABLE");
}

void TABSDatabaseCatalog::renameTable(const sql::TABSSQLRenameTable& statement) {
    // Opened only to fail early if the table to be renamed is missing; the result is dropped at
    // once.
    database_.OpenTableData(statement.tableName);
    engine::renameTable(database_, utf8ToAnsi(statement.tableName), utf8ToAnsi(statement.newName));
}

void TABSDatabaseCatalog::truncateTable(const sql::TABSSQLTruncateTable& statement) {
    auto table = openTable(statement.tableName);
    // The ids are gathered first because the scan must not run while records are being deleted.
    std::vector<sql::RowId> ids;
    table->scan([&](sql::RowId id, const sql::SqlRow&) {
        ids.push_back(id);
        return true;
    });
    table->beginBatch();
    // Armed after beginBatch, so it covers the deletions and the commit but not a failure to start
    // the batch.
    auto undo = onFailure([&] { table->cancelBatch(); });
    for (sql::RowId id : ids)
        table->deleteRow(id);
    table->commitBatch();
}

void TABSDatabaseCatalog::transaction(sql::TABSSQLTransaction::Kind kind) {
    switch (kind) {
    case sql::TABSSQLTransaction::Start:
        // While a transaction started here is open, row batches join it instead of committing on
        // their own.
        database_.StartTransaction();
        break;
    case sql::TABSSQLTransaction::Commit:
        database_.Commit();
        break;
    case sql::TABSSQLTransaction::Rollback:
        database_.Rollback();
        break;
    }
}

} // namespace korvane::engine
