#include "engine/sql/ColumnScope.h"
#include "engine/sql/Evaluator.h"
#include "engine/sql/Executor.h"
#include "engine/sql/ExecutorErrors.h"
#include "engine/sql/TableRows.h"
#include "platform/os/Exception.h"
#include "platform/os/ScopeGuard.h"

#include <functional>
#include <thread>

namespace korvane::engine::sql {

namespace {

// The enumerator's number is the index, so the names must stay in the order of SqlType.
const char* typeNameOf(SqlType type) {
    static const char* const kNames[] = {"String", "Integer", "Float", "Boolean", "Other"};
    return kNames[static_cast<int>(type)];
}

int columnNumber(const SqlTable& table, const std::string& name) {
    const auto& columns = table.columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (sameName(columns[i].name, name))
            return static_cast<int>(i);
    }
    throwFieldNotFound(name);
}

// With lockTries = 3 this tries three times and pauses twice, since the last failure throws
// without waiting. A value of 1 or less still gives one try.
void lockTable(SqlTable& table, const ExecutorOptions& options) {
    for (int attempt = 1; !table.tryLock(); ++attempt) {
        if (attempt >= options.lockTries)
            throwTableLocked();
        std::this_thread::sleep_for(options.lockPause);
    }
}

// Applies `change` to every found row as one batch under the table lock. When a row fails
// with an engine or system error, the batch is cancelled, the lock released and the batch
// run again; after the last attempt the error propagates. Any other failure propagates at once.
int64_t changeRows(SqlTable& table, const std::vector<FoundRow>& rows,
                   const std::function<void(const FoundRow&)>& change,
                   const ExecutorOptions& options) {
    for (int attempt = 1;; ++attempt) {
        // Taken outside the try block: failing to get the lock ends the statement at once and does
        // not count as a failed batch.
        lockTable(table, options);
        table.beginBatch();
        try {
            for (const FoundRow& row : rows)
                change(row);
            // Commits inside the try block, so a refused commit is cancelled and repeated like a
            // refused row.
            table.commitBatch();
        } catch (const Exception&) {
            // A row the engine refused: the batch is run again until the last attempt.
            table.cancelBatch();
            table.unlock();
            // The batch is already cancelled and the table unlocked here, so the error leaves no
            // lock behind and the next attempt can lock again.
            if (attempt >= options.batchAttempts)
                throw;
            continue;
        } catch (...) {
            table.cancelBatch();
            table.unlock();
            throw;
        }
        table.unlock();
        // Counts the rows found, including those whose new values equal the old ones; with no rows
        // an empty batch is committed and the result is 0.
        return static_cast<int64_t>(rows.size());
    }
}

struct TableRun {
    std::unique_ptr<SqlTable> table;
    ColumnScope scope;
};

TableRun openTable(SqlCatalog& catalog, const std::string& name) {
    TableRun run{catalog.openTable(name), {}};
    run.scope.add(name, "", run.table->columns());
    return run;
}

// Binds all conditions before the search, because the evaluator refuses a column that has not been
// bound. An unknown column in WHERE is reported as an inapplicable search condition, not as a
// missing field.
std::vector<FoundRow> rowsToChange(TableRun& run, Evaluator& evaluator,
                                   const std::optional<Expression>& where) {
    std::vector<const Expression*> conditions = conjunctsOf(where);
    for (const Expression* condition : conditions)
        evaluator.bind(*condition, Evaluator::MissingColumn::SearchCondition);
    return findRows(*run.table, evaluator, conditions);
}

} // namespace

int64_t executeUpdate(SqlCatalog& catalog, const TABSSQLUpdate& update,
                      const ExecutorOptions& options) {
    TableRun run = openTable(catalog, update.tableName);
    Evaluator evaluator(run.scope);
    std::vector<int> targets;
    for (const Assignment& assignment : update.assignments) {
        // targets runs parallel to update.assignments: entry i is the column that assignment i
        // writes.
        targets.push_back(columnNumber(*run.table, assignment.column));
        evaluator.bind(assignment.value, Evaluator::MissingColumn::Field);
    }
    // The search ends before the first change, so an update that alters a column used in WHERE
    // cannot affect which rows are found.
    std::vector<FoundRow> rows = rowsToChange(run, evaluator, update.where);
    const auto& columns = run.table->columns();
    return changeRows(
        *run.table, rows,
        [&](const FoundRow& found) {
            // Values are computed from the found row and written to a copy, so assignments do not
            // see each other's results: with A = 1 and B = 2, SET A = B, B = A gives A = 2 and B =
            // 1.
            SqlRow changed = found.row;
            for (std::size_t i = 0; i < targets.size(); ++i) {
                changed[targets[i]] = valueForColumn(
                    evaluator.value(update.assignments[i].value, found.row), columns[targets[i]]);
            }
            run.table->updateRow(found.id, changed);
        },
        options);
}

int64_t executeDelete(SqlCatalog& catalog, const TABSSQLDelete& remove,
                      const ExecutorOptions& options) {
    TableRun run = openTable(catalog, remove.tableName);
    Evaluator evaluator(run.scope);
    std::vector<FoundRow> rows = rowsToChange(run, evaluator, remove.where);
    return changeRows(
        *run.table, rows, [&](const FoundRow& found) { run.table->deleteRow(found.id); }, options);
}

int64_t executeInsert(SqlCatalog& catalog, const TABSSQLInsert& insert) {
    TableRun run = openTable(catalog, insert.tableName);
    const auto& columns = run.table->columns();
    std::vector<int> targets;
    if (insert.columns.empty()) {
        for (std::size_t i = 0; i < columns.size(); ++i)
            targets.push_back(static_cast<int>(i));
    } else {
        for (const std::string& name : insert.columns)
            targets.push_back(columnNumber(*run.table, name));
    }
    if (insert.values.size() != targets.size())
        throwValueCountMismatch(insert.values.size(), targets.size());

    // VALUES name no columns of the new row: they are evaluated in an empty scope.
    ColumnScope none;
    Evaluator evaluator(none);
    SqlRow row(columns.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const Expression& value = insert.values[i];
        const SqlColumn& column = columns[targets[i]];
        const auto* parameter = std::get_if<ParameterRef>(&value.node);
        if (parameter && isNull(parameter->value))
            throwParameterValueUndefined(column.name, typeNameOf(column.type));
        evaluator.bind(value, Evaluator::MissingColumn::Field);
        row[targets[i]] = valueForColumn(evaluator.value(value, row), column);
    }
    run.table->beginBatch();
    {
        auto undo = onFailure([&] { run.table->cancelBatch(); });
        run.table->insertRow(row);
        run.table->commitBatch();
    }
    return 1;
}

} // namespace korvane::engine::sql
