/*
 * Keeps SQL tables in ordinary maps, so that the executor can run statements without a database
 * file and a test can look at the outcome. The catalog owns one data record per table, found by
 * its upper-cased name, and opening a table makes an adapter that only refers to that record.
 * Rows, lock state and counters therefore outlast the adapter and are shared by adapters of the
 * same table. A test sets the record's switches before a statement and reads its counters
 * afterwards.
 */
#pragma once

#include "engine/errors/ABSException.h"
#include "engine/sql/ColumnScope.h"
#include "engine/sql/SqlTable.h"

#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace korvane::engine::sql::test {

// Tables held in memory behind the executor's interface, with what the tests watch: which
// columns have an index, how often one was used, unique columns, a lock held by "another user",
// updates that run out of memory.
struct MemoryTableData {
    std::string name;
    std::vector<SqlColumn> columns;
    std::map<RowId, SqlRow> rows;
    // Starts at 1 because checkUnique takes 0 as the id of a row that is not stored yet.
    RowId nextId = 1;
    std::set<int> indexed;
    std::set<int> unique;
    bool lockedByOther = false;
    bool locked = false;
    int indexLookups = 0;
    // The order an index of the table gives (ids), which storedInOrder hands out for any
    // order asked for; none when empty.
    std::vector<RowId> storedOrder;
    int storedReads = 0;
    int batchesStarted = 0;
    bool updatesRunOutOfMemory = false;
};

// Copies of rows in a given order, handed out as a table's stored rows are.
class MemoryStoredRows : public StoredRows {
public:
    explicit MemoryStoredRows(std::vector<std::pair<RowId, SqlRow>> rows)
        : rows_(std::move(rows)) {}

    size_t size() const override { return rows_.size(); }
    RowId id(size_t row) const override { return rows_[row].first; }
    void load(size_t row, SqlRow& into) const override { into = rows_[row].second; }
    void loadValue(size_t row, size_t column, Value& into) const override {
        into = rows_[row].second[column];
    }
    void prefetch(size_t) const override {}

private:
    std::vector<std::pair<RowId, SqlRow>> rows_;
};

class MemoryTable : public SqlTable {
public:
    explicit MemoryTable(MemoryTableData& data) : data_(data) {}

    const std::vector<SqlColumn>& columns() const override { return data_.columns; }
    void scan(const RowVisitor& visit) override {
        // Rows come in ascending id. The visitor gets a copy, so changing it leaves the stored row
        // alone, but it must not delete the row it is given, since the loop still stands on that
        // map entry.
        for (const auto& [id, row] : data_.rows) {
            SqlRow copy = row;
            if (!visit(id, copy))
                return;
        }
    }
    // False means that no index exists and no row was visited, so the caller has to scan for
    // itself. True means the lookup was answered, even if nothing matched or the visitor stopped
    // early.
    bool scanEqual(int column, const Value& value, const RowVisitor& visit) override {
        if (!data_.indexed.count(column))
            return false;
        ++data_.indexLookups;
        for (const auto& [id, row] : data_.rows) {
            SqlRow copy = row;
            if (row[column] == value && !visit(id, copy))
                break;
        }
        return true;
    }
    std::shared_ptr<const StoredRows> storedInOrder(const std::vector<OrderColumn>&) override {
        if (data_.storedOrder.empty())
            return nullptr;
        ++data_.storedReads;
        std::vector<std::pair<RowId, SqlRow>> rows;
        // A listed id without a row makes at() throw, and a row whose id is not listed is missing
        // from the result.
        for (RowId id : data_.storedOrder)
            rows.emplace_back(id, data_.rows.at(id));
        return std::make_shared<MemoryStoredRows>(std::move(rows));
    }
    bool tryLock() override {
        if (data_.lockedByOther)
            return false;
        data_.locked = true;
        return true;
    }
    void unlock() override { data_.locked = false; }
    void beginBatch() override {
        // The snapshot belongs to this adapter, so the same object has to begin and cancel a
        // batch. nextId is not restored: if row 4 is inserted and cancelled, the next row gets id
        // 5.
        saved_ = data_.rows;
        ++data_.batchesStarted;
    }
    void commitBatch() override {}
    void cancelBatch() override { data_.rows = saved_; }
    void insertRow(const SqlRow& row) override {
        checkUnique(row, 0);
        data_.rows[data_.nextId++] = row;
    }
    void updateRow(RowId id, const SqlRow& row) override {
        if (data_.updatesRunOutOfMemory)
            throw std::bad_alloc();
        checkUnique(row, id);
        data_.rows.at(id) = row;
    }
    void deleteRow(RowId id) override { data_.rows.erase(id); }

private:
    // Run before anything is stored, so a refused row leaves the table and nextId as they were.
    // self lets an updated row keep its own value, and nulls do not clash with each other.
    void checkUnique(const SqlRow& row, RowId self) const {
        for (int column : data_.unique) {
            for (const auto& [id, other] : data_.rows) {
                if (id != self && !isNull(row[column]) && other[column] == row[column])
                    throw EABSException(30320, "Constraint unique 'C_Unique$" +
                                                   data_.columns[column].name +
                                                   "' violated. Duplicate found.");
            }
        }
    }

    // Refers into the catalog's map, whose entries stay in place when others are added; the
    // adapter must not be used after its table is dropped.
    MemoryTableData& data_;
    std::map<RowId, SqlRow> saved_;
};

class MemoryCatalog : public SqlCatalog {
public:
    // For a name that exists already, only the name and columns are replaced; rows, counters and
    // switches stay.
    MemoryTableData& add(const std::string& name, std::vector<SqlColumn> columns) {
        auto& data = tables_[upper(name)];
        data.name = name;
        data.columns = std::move(columns);
        return data;
    }
    MemoryTableData& table(const std::string& name) { return tables_.at(upper(name)); }

    std::unique_ptr<SqlTable> openTable(const std::string& name) override {
        auto found = tables_.find(upper(name));
        if (found == tables_.end())
            throw EABSException(10028, "Table not found, table name = " + name);
        return std::make_unique<MemoryTable>(found->second);
    }
    void createTable(const TABSSQLCreateTable& statement) override {
        std::vector<SqlColumn> columns;
        // Each column becomes text of the declared size, whatever type the statement gives it.
        for (const ColumnDefinition& column : statement.columns)
            columns.push_back({column.name, SqlType::String, column.size});
        add(statement.tableName, columns);
    }
    void createIndex(const TABSSQLCreateIndex&) override {}
    void dropTable(const TABSSQLDropTable& statement) override {
        tables_.erase(upper(statement.tableName));
    }
    void dropIndex(const TABSSQLDropIndex&) override {}
    void alterTable(const TABSSQLAlterTable&) override {}
    void renameTable(const TABSSQLRenameTable&) override {}
    void truncateTable(const TABSSQLTruncateTable&) override {}
    void transaction(TABSSQLTransaction::Kind) override {}

private:
    static std::string upper(std::string name) {
        for (char& c : name)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return name;
    }
    std::map<std::string, MemoryTableData> tables_;
};

} // namespace korvane::engine::sql::test
