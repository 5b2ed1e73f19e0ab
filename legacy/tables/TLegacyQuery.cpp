/*
 * Runs one parsed statement as changes to a table shared through the database. ExecSQL finds the
 * database by name and session, acquires the table, turns the statement's fields into field
 * numbers and writes the values into record copies. An insert adds one record, while the other
 * kind rewrites every record inside a batch. The table is released on every way out, so nothing
 * stays open between statements.
 */
#include "legacy/tables/TLegacyQuery.h"

#include "legacy/tables/LegacyTableError.h"
#include "legacy/tables/Statement.h"
#include "legacy/tables/TLegacyDatabase.h"
#include "platform/os/ScopeGuard.h"

namespace korvane::legacy {

namespace {

void assign(const TLegacyDataManager& data, RecordBytes& record, int field,
            const std::optional<std::string>& value) {
    if (!value) {
        setFieldNull(record, data.layout(), field, true);
        return;
    }
    const StoredField& stored = data.fields()[field];
    setFieldText(stored, record.data() + stored.offset, *value);
    setFieldNull(record, data.layout(), field, false);
}

// Pairs with the statement's values by position. Without a field list, three values go to stored
// fields 0, 1 and 2, and fields after them are left alone.
std::vector<int> fieldNumbers(const TLegacyDataManager& data, const Statement& statement) {
    std::vector<int> numbers;
    if (statement.fields.empty()) {
        if (statement.values.size() > data.fields().size()) {
            throw ELegacyTableError("TLegacyQuery.ExecSQL - too many values for table \"" +
                                    data.tableName() + "\".");
        }
        for (std::size_t i = 0; i < statement.values.size(); ++i) {
            numbers.push_back(static_cast<int>(i));
        }
        return numbers;
    }
    for (const std::string& name : statement.fields) {
        const int number = data.fieldNumber(name);
        if (number < 0) {
            throw ELegacyTableError("TLegacyQuery.ExecSQL - field \"" + name + "\" not found.");
        }
        numbers.push_back(number);
    }
    return numbers;
}

} // namespace

void TLegacyQuery::ExecSQL() {
    rowsAffected_ = 0;
    const Statement statement = parseStatement(sql_);
    TLegacyDatabase* db = TLegacyDatabase::Find(databaseName_, sessionName_);
    if (!db) {
        throw ELegacyTableError("TLegacyQuery.ExecSQL - database \"" + databaseName_ +
                                "\" not found.");
    }
    std::shared_ptr<TLegacyDataManager> data = db->AcquireTable(statement.table, "", {});
    // The query drops its own reference first, so it no longer holds the table when the database
    // is told of the release.
    auto cleanup = atScopeExit([&] {
        data.reset();
        db->ReleaseTable(statement.table);
    });
    const std::vector<int> fields = fieldNumbers(*data, statement);
    if (statement.kind == Statement::Kind::Insert) {
        RecordBytes record = data->blank();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            assign(*data, record, fields[i], statement.values[i]);
        }
        data->insertRecord(std::move(record));
        rowsAffected_ = 1;
    } else {
        // The batch refers to the table, so it lives in this inner block and is gone before the
        // cleanup above runs.
        DataBatch batch(*data);
        for (std::int32_t slot = 0; slot < data->recordCount(); ++slot) {
            RecordBytes record = data->record(slot);
            for (std::size_t i = 0; i < fields.size(); ++i) {
                assign(*data, record, fields[i], statement.values[i]);
            }
            data->updateRecord(slot, std::move(record));
            ++rowsAffected_;
        }
        // Reached only when no update has thrown.
        batch.finish();
    }
}

} // namespace korvane::legacy
