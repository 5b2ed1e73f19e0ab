#pragma once

#include "engine/sql/Statement.h"
#include "engine/sql/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvane::engine::sql {

// What the SQL executor needs of the engine's tables. The engine interface implements it over
// the real tables; the executor knows nothing of pages, records or cursors.
//
// Text values cross this interface in the database's 8-bit code page, so comparisons go
// straight to the collation; names of tables and columns are UTF-8 and match without case.

enum class SqlType { String, Integer, Float, Boolean, Other };

struct SqlColumn {
    std::string name;
    SqlType type = SqlType::String;
    int size = 0; // characters of a string column
};

using SqlRow = std::vector<Value>;
// The address of a row, valid while the row exists.
using RowId = uint64_t;
// Called for each row found; returning false stops the walk. The row is the visitor's to keep:
// it may move the values out.
using RowVisitor = std::function<bool(RowId, SqlRow&)>;

// Rows a table keeps in its own stored form, each made into values only when it is read: a
// result of many rows then costs no allocation per row.
class StoredRows {
public:
    virtual ~StoredRows() = default;

    virtual size_t size() const = 0;
    virtual RowId id(size_t row) const = 0;
    // Writes the row's values over into, which keeps the room of the texts it holds.
    virtual void load(size_t row, SqlRow& into) const = 0;
    // One column of the row, written over into.
    virtual void loadValue(size_t row, size_t column, Value& into) const = 0;
    // Asks for a row to be brought into the processor's cache before it is loaded.
    virtual void prefetch(size_t row) const = 0;
};

// A column of a requested row order and its direction.
struct OrderColumn {
    int column = 0;
    bool descending = false;
};

class SqlTable {
public:
    virtual ~SqlTable() = default;

    virtual const std::vector<SqlColumn>& columns() const = 0;
    // Every row in natural (record address) order.
    virtual void scan(const RowVisitor& visit) = 0;
    // The rows whose column equals value, found through an index that begins with that column.
    // Returns false without visiting anything when no index fits.
    virtual bool scanEqual(int column, const Value& value, const RowVisitor& visit) = 0;
    // Every row in the order of an index whose leading columns are these, with the same
    // directions and text compared with case; rows with equal keys in record address order.
    // Returns false without visiting anything when no index fits (or the table has none).
    virtual bool scanOrdered(const std::vector<OrderColumn>& order, const RowVisitor& visit) {
        (void)order;
        (void)visit;
        return false;
    }

    // Every row as scanOrdered gives them, kept stored; null when no index fits.
    virtual std::shared_ptr<const StoredRows> storedInOrder(const std::vector<OrderColumn>& order) {
        (void)order;
        return nullptr;
    }

    // A lock that keeps other writers out while a statement changes rows; false when another
    // holder has it right now.
    virtual bool tryLock() = 0;
    virtual void unlock() = 0;

    // Changes between beginBatch and commitBatch are kept together: cancelBatch undoes all of
    // them. The row operations check constraints and raise the engine's errors.
    virtual void beginBatch() = 0;
    virtual void commitBatch() = 0;
    virtual void cancelBatch() = 0;
    virtual void insertRow(const SqlRow& row) = 0;
    virtual void updateRow(RowId id, const SqlRow& row) = 0;
    virtual void deleteRow(RowId id) = 0;
};

// The tables of one database and the statements that change its structure.
class SqlCatalog {
public:
    virtual ~SqlCatalog() = default;

    // Raises 10028 "Table not found, table name = %s" for an unknown name.
    virtual std::unique_ptr<SqlTable> openTable(const std::string& name) = 0;

    virtual void createTable(const TABSSQLCreateTable& statement) = 0;
    virtual void createIndex(const TABSSQLCreateIndex& statement) = 0;
    virtual void dropTable(const TABSSQLDropTable& statement) = 0;
    virtual void dropIndex(const TABSSQLDropIndex& statement) = 0;
    virtual void alterTable(const TABSSQLAlterTable& statement) = 0;
    virtual void renameTable(const TABSSQLRenameTable& statement) = 0;
    virtual void truncateTable(const TABSSQLTruncateTable& statement) = 0;
    virtual void transaction(TABSSQLTransaction::Kind kind) = 0;
};

} // namespace korvane::engine::sql
