// Runs a SELECT by its plan: reads and filters each table's rows, joins them, computes the
// aggregates, projects the select list and orders the result.
#include "engine/errors/NativeErrors.h"
#include "engine/sql/ColumnScope.h"
#include "engine/sql/Evaluator.h"
#include "engine/sql/Executor.h"
#include "engine/sql/ExecutorErrors.h"
#include "engine/sql/Planner.h"
#include "engine/sql/RowOrder.h"
#include "engine/sql/TableRows.h"
#include "engine/sql/ValueCompare.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <optional>

namespace korvane::engine::sql {

namespace {

// Compares a row joined so far with a row of the new table; the first key that differs decides.
// The two sort orders in mergeJoin must agree with this one, in key sequence and in the case flag,
// or the merge would step past matching rows.
int compareKeys(const SqlRow& left, const SqlRow& right, const std::vector<JoinKey>& keys) {
    for (const JoinKey& key : keys) {
        int order = compareValues(left[key.left], right[key.right], false);
        if (order != 0)
            return order;
    }
    return 0;
}

bool hasNullKey(const SqlRow& row, const std::vector<JoinKey>& keys, bool leftSide) {
    for (const JoinKey& key : keys) {
        if (isNull(row[leftSide ? key.left : key.right]))
            return true;
    }
    return false;
}

// Sort-merge inner join: both sides in key order, then every pair with equal keys. Rows with a
// null key never match.
std::vector<SqlRow> mergeJoin(std::vector<SqlRow> left, std::vector<SqlRow> right,
                              const std::vector<JoinKey>& keys) {
    // Dropping rows with a null key before sorting also means that the comparisons below see only
    // non-null keys.
    std::erase_if(left, [&](const SqlRow& row) { return hasNullKey(row, keys, true); });
    std::erase_if(right, [&](const SqlRow& row) { return hasNullKey(row, keys, false); });
    auto leftOrder = [&](const SqlRow& a, const SqlRow& b) {
        for (const JoinKey& key : keys) {
            int order = compareValues(a[key.left], b[key.left], false);
            if (order != 0)
                return order < 0;
        }
        return false;
    };
    auto rightOrder = [&](const SqlRow& a, const SqlRow& b) {
        for (const JoinKey& key : keys) {
            int order = compareValues(a[key.right], b[key.right], false);
            if (order != 0)
                return order < 0;
        }
        return false;
    };
    std::stable_sort(left.begin(), left.end(), leftOrder);
    std::stable_sort(right.begin(), right.end(), rightOrder);

    std::vector<SqlRow> joined;
    std::size_t i = 0, j = 0;
    // The side with the smaller key moves on; equal keys are handled as a whole run. With left
    // keys 1, 2, 2, 5 and right keys 2, 2, 3, the 1 is skipped, the runs of 2 give four rows, then
    // 3 is passed and the right side ends.
    while (i < left.size() && j < right.size()) {
        int order = compareKeys(left[i], right[j], keys);
        if (order < 0) {
            ++i;
        } else if (order > 0) {
            ++j;
        } else {
            // The end of the right run is found once, as every left row of the equal run is paired
            // with the same right rows.
            std::size_t rightEnd = j + 1;
            while (rightEnd < right.size() && compareKeys(left[i], right[rightEnd], keys) == 0)
                ++rightEnd;
            std::size_t leftEnd = i;
            // Starting at i, already known to match, this loop runs at least once, so both sides
            // advance afterwards.
            for (; leftEnd < left.size() && compareKeys(left[leftEnd], right[j], keys) == 0;
                 ++leftEnd) {
                for (std::size_t k = j; k < rightEnd; ++k) {
                    SqlRow row = left[leftEnd];
                    // The new table's values go behind those joined so far, so a value's place in
                    // the row equals its position in the combined scope.
                    row.insert(row.end(), right[k].begin(), right[k].end());
                    joined.push_back(std::move(row));
                }
            }
            i = leftEnd;
            j = rightEnd;
        }
    }
    return joined;
}

// Pairs every left row with every right row, in the column layout mergeJoin gives: 3 rows and 4
// rows make 12, and an empty side makes none.
std::vector<SqlRow> crossJoin(const std::vector<SqlRow>& left, const std::vector<SqlRow>& right) {
    std::vector<SqlRow> joined;
    for (const SqlRow& a : left) {
        for (const SqlRow& b : right) {
            SqlRow row = a;
            row.insert(row.end(), b.begin(), b.end());
            joined.push_back(std::move(row));
        }
    }
    return joined;
}

// Gathers the outermost aggregates of an expression, without looking inside one. The pointers lead
// into the parsed statement, and project() later files each aggregate's value under the same node.
void collectAggregates(const Expression& expression, std::vector<const Expression*>& out) {
    const auto* operation = std::get_if<Operation>(&expression.node);
    if (!operation)
        return;
    if (isAggregate(operation->op)) {
        out.push_back(&expression);
        return;
    }
    for (const Expression& operand : operation->operands)
        collectAggregates(operand, out);
}

// MAX and MIN keep the extreme non-null value, text compared ignoring case; COUNT counts rows
// (or non-null values); SUM and AVG add numbers. No rows or only nulls give null (COUNT 0).
Value aggregate(const Expression& node, const Evaluator& evaluator,
                const std::vector<SqlRow>& rows) {
    const Operation& operation = std::get<Operation>(node.node);
    // COUNT without an operand counts rows whatever they hold; with an operand, the loop below
    // skips nulls.
    if (operation.op == doCOUNT && operation.operands.empty())
        return static_cast<int64_t>(rows.size());
    Value result;
    int64_t count = 0;
    bool allIntegers = true;
    double sum = 0;
    int64_t integerSum = 0;
    for (const SqlRow& row : rows) {
        Value value = evaluator.value(operation.operands[0], row);
        if (isNull(value))
            continue;
        ++count;
        if (operation.op == doMAX || operation.op == doMIN) {
            // The first non-null value is taken without a comparison, and a tie keeps the earlier
            // value.
            int order = isNull(result) ? 0 : compareValues(value, result, true);
            if (isNull(result) || (operation.op == doMAX ? order > 0 : order < 0))
                result = value;
        } else if (operation.op == doSUM || operation.op == doAVG) {
            if (const auto* integer = std::get_if<int64_t>(&value)) {
                // The integer total and the floating one run side by side, so nothing has to be
                // added again when the integer one overflows. For 9223372036854775807 and 1 the
                // flag is cleared, and SUM returns the floating total.
                if (__builtin_add_overflow(integerSum, *integer, &integerSum))
                    allIntegers = false;
                sum += static_cast<double>(*integer);
            } else if (const auto* real = std::get_if<double>(&value)) {
                allIntegers = false;
                sum += *real;
            } else {
                // SUM and AVG accept numbers only; MAX, MIN and COUNT do not come through this
                // branch.
                throwIncompatibleTypes(typeName(value), "Float");
            }
        }
    }
    switch (operation.op) {
    case doCOUNT:
        return count;
    case doSUM:
        if (count == 0)
            return {};
        // SUM of 2 and 3 is the integer 5; of 2 and 0.5 it is the floating 2.5. One real value is
        // enough to change the type.
        return allIntegers ? Value(integerSum) : Value(sum);
    case doAVG:
        if (count == 0)
            return {};
        // The floating total is used even for integers, so the average of 1 and 2 is 1.5.
        return sum / static_cast<double>(count);
    default:
        return result;
    }
}

// The column name of a select item that is just an aggregate. Any operator without a case here is
// called AVG, so a new aggregate needs its own case.
const char* aggregateName(TABSDataOperator op) {
    switch (op) {
    case doMAX:
        return "MAX";
    case doMIN:
        return "MIN";
    case doCOUNT:
        return "COUNT";
    case doSUM:
        return "SUM";
    default:
        return "AVG";
    }
}

// Takes the type from the first non-null value and, through size, the length in bytes of the
// longest text. Null, 'ab', 'abcd' give String and 4; a column without values gives String and 1.
// Later values do not change the type.
SqlType typeOfValues(const std::vector<SqlRow>& rows, std::size_t column, int& size) {
    SqlType type = SqlType::String;
    size = 1;
    bool typed = false;
    for (const SqlRow& row : rows) {
        const Value& value = row[column];
        if (isNull(value))
            continue;
        if (!typed) {
            type = std::holds_alternative<std::string>(value) ? SqlType::String
                   : std::holds_alternative<int64_t>(value)   ? SqlType::Integer
                   : std::holds_alternative<double>(value)    ? SqlType::Float
                                                              : SqlType::Boolean;
            typed = true;
        }
        if (const auto* text = std::get_if<std::string>(&value))
            size = std::max(size, static_cast<int>(text->size()));
    }
    return type;
}

// Columns of the same name get "_1", "_2" ... so that every column can be told apart by name.
void makeNamesDistinct(std::vector<ResultColumn>& columns) {
    // Each name is checked only against those before it, so the first holder keeps its name. The
    // check is repeated after each renaming, as the new name may be taken too: ID, ID, ID_1 become
    // ID, ID_1, ID_1_1.
    for (std::size_t i = 1; i < columns.size(); ++i) {
        std::string base = columns[i].name;
        for (int suffix = 1;; ++suffix) {
            bool clash = false;
            for (std::size_t j = 0; j < i && !clash; ++j)
                clash = sameName(columns[j].name, columns[i].name);
            if (!clash)
                break;
            columns[i].name = base + "_" + std::to_string(suffix);
        }
    }
}

// An ORDER BY over a table's rows, as the table is asked for it.
std::vector<OrderColumn> orderColumnsOf(const std::vector<SortColumn>& sort) {
    std::vector<OrderColumn> order;
    order.reserve(sort.size());
    for (const SortColumn& column : sort)
        order.push_back({column.column, column.descending});
    return order;
}

// Drops the record addresses once ordering no longer needs them; the rows are moved, not copied,
// and keep their order.
std::vector<SqlRow> withoutIds(std::vector<FoundRow> found) {
    std::vector<SqlRow> rows;
    rows.reserve(found.size());
    for (FoundRow& row : found)
        rows.push_back(std::move(row.row));
    return rows;
}

// The select list resolved: result columns, and per column the position of the stored
// column it shows (-1 for an expression, whose node is in items).
struct Projection {
    // Binds the select list separately from WHERE, and holds the aggregate values that project()
    // sets before the row is evaluated.
    std::unique_ptr<Evaluator> evaluator;
    std::vector<ResultColumn> columns;
    std::vector<const Expression*> items; // nullptr for a stored column
    std::vector<int> positions;
    // Aggregate nodes found inside the items; when there are some, the query gives exactly one
    // row.
    std::vector<const Expression*> aggregates;
};

// One run of one SELECT. The tables are opened first, since every binding needs the scope they
// fill; WHERE and the select list are bound next, since the plan works on bound positions; rows
// are read last. The catalog and the statement are held by reference and must outlive the run. Use
// an object once: openTables() appends to its members.
class SelectRun {
public:
    SelectRun(SqlCatalog& catalog, const TABSSQLSelect& select)
        : catalog_(catalog), select_(select) {}

    SqlResult run() {
        openTables();
        std::vector<const Expression*> where = bindWhere();
        Projection projection = bindProjection();
        const SelectPlan plan =
            planSelect(select_, scope_, *combined_, where,
                       {projection.columns, projection.positions, !projection.aggregates.empty()});
        SqlResult result;
        result.columns = projection.columns;
        // The shortcut needs no typing of expressions: whole rows show stored columns only, whose
        // types are already set.
        if (std::optional<ResultRows> stored = storedRows(plan)) {
            result.rows = std::move(*stored);
            return result;
        }
        std::vector<SqlRow> rows = project(projection, plan, joinedRows(plan));
        // Sorting is left to here when the table could not be ordered before projection: with
        // several tables, an aggregate, or an ORDER BY column that is an expression. plan.sort
        // counts result columns, so it fits only projected rows.
        if (!plan.sort.empty() && plan.tableSort.empty())
            sortRows(rows, plan.sort);
        // An expression has no declared type, so its type and size are read off the computed
        // values.
        for (std::size_t i = 0; i < projection.items.size(); ++i) {
            if (projection.positions[i] < 0)
                result.columns[i].type = typeOfValues(rows, i, result.columns[i].size);
        }
        result.rows = ResultRows(std::move(rows));
        return result;
    }

private:
    void openTables() {
        for (const TableReference& reference : select_.from) {
            tables_.push_back(catalog_.openTable(reference.tableName));
            scope_.add(reference.tableName, reference.alias, tables_.back()->columns());
            // A scope of this table alone, where its columns start at 0, lets its rows be tested
            // before they are joined to others.
            ColumnScope own;
            own.add(reference.tableName, reference.alias, tables_.back()->columns());
            ownScopes_.push_back(std::move(own));
        }
        // Made after the loop, so that the scope already holds every FROM table.
        combined_ = std::make_unique<Evaluator>(scope_);
    }

    // The WHERE terms, their columns bound over all FROM tables.
    std::vector<const Expression*> bindWhere() {
        std::vector<const Expression*> where = conjunctsOf(select_.where);
        for (const Expression* expression : where)
            combined_->bind(*expression, Evaluator::MissingColumn::SearchCondition);
        return where;
    }

    // Each table's rows filtered by its own conditions, then joined left to right.
    std::vector<SqlRow> joinedRows(const SelectPlan& plan) {
        const Evaluator& combined = *combined_;
        std::vector<SqlRow> joined;
        for (std::size_t t = 0; t < tables_.size(); ++t) {
            const TableStep& step = plan.tables[t];
            // The sort can be passed for every table because the plan fills it only when there is
            // a single one.
            std::vector<SqlRow> rows = filteredRows(t, step.own, plan.tableSort);
            // The first table has no keys or joined terms to apply: a term goes to the last table
            // it names, so one that ends here names no other.
            if (t == 0) {
                joined = std::move(rows);
                continue;
            }
            joined =
                step.keys.empty() ? crossJoin(joined, rows) : joinKeys(joined, rows, t, step.keys);
            // These terms name no later table, so they are tested at once, which keeps the next
            // join smaller.
            for (const Expression* term : step.joined) {
                std::erase_if(joined,
                              [&](const SqlRow& row) { return !combined.isTrue(*term, row); });
            }
        }
        return joined;
    }

    // The rows joined so far with the rows of FROM table `table`, on keys; a type clash is
    // reported with the two fields the failing key names.
    std::vector<SqlRow> joinKeys(std::vector<SqlRow> left, std::vector<SqlRow> right,
                                 std::size_t table, const std::vector<JoinKey>& keys) {
        try {
            return mergeJoin(std::move(left), std::move(right), keys);
        } catch (const EABSException& error) {
            // Only a type clash is reworded; any other error passes through unchanged.
            if (error.NativeError() != nativeError::IncompatibleTypes)
                throw;
            // A key's right side counts within the new table's own row, so the offset is added to
            // find the column in the combined scope: offset 3 and right 1 give position 4.
            const int rightOffset = scope_.tables()[table].offset;
            for (const JoinKey& key : keys) {
                if (scope_.column(key.left).type != scope_.column(rightOffset + key.right).type)
                    throwCannotCompareFields(scope_.qualifiedName(key.left),
                                             scope_.qualifiedName(rightOffset + key.right),
                                             error.Message());
            }
            // No key joins columns of different types, so the error goes on as it came.
            throw;
        }
    }

    // The table's rows that meet its own conditions; in the order of `sort` when it is given.
    std::vector<SqlRow> filteredRows(std::size_t table, const std::vector<const Expression*>& own,
                                     const std::vector<SortColumn>& sort) {
        // The terms are bound again over the table's own scope, because positions differ there:
        // combined position 4 of a table at offset 3 is position 1 in its own row.
        auto evaluator = std::make_unique<Evaluator>(ownScopes_[table]);
        for (const Expression* term : own)
            evaluator->bind(*term, Evaluator::MissingColumn::SearchCondition);
        const std::vector<OrderColumn> order = orderColumnsOf(sort);
        bool ordered = false;
        std::vector<FoundRow> found = findRows(*tables_[table], *evaluator, own, order, &ordered);
        // Rows an index gave in order only need mending. If there was no such index, or mending
        // gave up half-way, the full sort follows; it accepts any starting order and breaks ties
        // by record address as mending does.
        if (!sort.empty() && !(ordered && mendIndexOrder(found, sort)))
            sortFoundRows(found, sort);
        return withoutIds(std::move(found));
    }

    Projection bindProjection() {
        Projection projection;
        projection.evaluator = std::make_unique<Evaluator>(scope_);
        Evaluator& evaluator = *projection.evaluator;
        for (const TABSSelectListItem& item : select_.selectList) {
            if (item.allFields) {
                addAllFields(item, projection);
                continue;
            }
            evaluator.bind(item.expression, Evaluator::MissingColumn::Field);
            collectAggregates(item.expression, projection.aggregates);
            ResultColumn column;
            const auto* reference = std::get_if<ColumnRef>(&item.expression.node);
            if (reference) {
                // Positions exist only once the expression is bound, so bind() has to come first.
                int position = evaluator.position(*reference);
                const ScopeTable& table = scope_.tables()[scope_.tableOf(position)];
                const SqlColumn& source = scope_.column(position);
                column = {source.name, source.type, source.size,
                          table.name,  table.alias, source.name};
                projection.positions.push_back(position);
            } else {
                const auto* operation = std::get_if<Operation>(&item.expression.node);
                // Price * 2 as the third result column is called EXPR_3; the number counts result
                // columns, including those a "*" brought in.
                column.name = operation && isAggregate(operation->op)
                                  ? aggregateName(operation->op)
                                  : "EXPR_" + std::to_string(projection.columns.size() + 1);
                projection.positions.push_back(-1);
            }
            // Only the shown name changes. The source names stay, so ORDER BY can still find the
            // column by its table and stored name.
            if (!item.pseudonym.empty())
                column.name = item.pseudonym;
            projection.columns.push_back(std::move(column));
            projection.items.push_back(&item.expression);
        }
        // Done before planning, so ORDER BY looks names up in the final list.
        makeNamesDistinct(projection.columns);
        return projection;
    }

    std::vector<SqlRow> project(Projection& projection, const SelectPlan& plan,
                                std::vector<SqlRow> rows) {
        // The rows read go once projected (unless handed on whole): their values may be
        // deciphered passwords.
        const WipeAtExit wipeRows([&rows] {
            for (SqlRow& row : rows)
                wipeValues(row);
        });
        Evaluator& evaluator = *projection.evaluator;
        const auto& items = projection.items;
        const auto& positions = projection.positions;
        if (!projection.aggregates.empty()) {
            // All aggregates are computed before the row is projected, so that an expression such
            // as SUM(A) / COUNT(*) finds both values ready.
            for (const Expression* node : projection.aggregates)
                evaluator.setAggregateValue(node, aggregate(*node, evaluator, rows));
            // Without GROUP BY an aggregate query gives one row; plain columns beside the
            // aggregates show the last row's values.
            SqlRow source = rows.empty() ? SqlRow(scope_.width()) : rows.back();
            // The source row is a copy, which the wiping of rows does not reach.
            const WipeAtExit wipeSource([&source] { wipeValues(source); });
            return {projectRow(evaluator, items, positions, source)};
        }
        // Returning the parameter moves the rows out before the guard runs, so the guard finds
        // nothing left to wipe.
        if (plan.wholeRows)
            return rows;
        std::vector<SqlRow> projected;
        projected.reserve(rows.size());
        for (const SqlRow& row : rows)
            projected.push_back(projectRow(evaluator, items, positions, row));
        return projected;
    }

    // The whole rows of the only table, all of them in the order of one of its indexes, are
    // the table's stored rows as they stand; nothing is made of them until they are read.
    std::optional<ResultRows> storedRows(const SelectPlan& plan) {
        if (!plan.storedRows)
            return std::nullopt;
        const std::vector<SortColumn>& tableSort = plan.tableSort;
        const std::vector<OrderColumn> order = orderColumnsOf(tableSort);
        std::shared_ptr<const StoredRows> stored = tables_[0]->storedInOrder(order);
        // Without rows stored in this order, run() goes on to read and sort the table the usual
        // way.
        if (!stored)
            return std::nullopt;
        std::vector<uint32_t> places(stored->size());
        // The places start in the order of the index, and mending swaps places, not rows: if row 2
        // belongs before row 1, then 0, 1, 2 becomes 0, 2, 1.
        std::iota(places.begin(), places.end(), 0);
        if (mendStoredOrder(*stored, places, tableSort))
            return ResultRows(std::move(stored), std::move(places));
        // Too far from the index's order: made rows are sorted as any other.
        std::vector<FoundRow> rows(stored->size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The record address is kept beside the values because sortFoundRows breaks ties by
            // it.
            rows[i].id = stored->id(i);
            stored->load(i, rows[i].row);
        }
        sortFoundRows(rows, tableSort);
        return ResultRows(withoutIds(std::move(rows)));
    }

    void addAllFields(const TABSSelectListItem& item, Projection& projection) {
        bool any = false;
        for (const ScopeTable& table : scope_.tables()) {
            // A name before ".*" may be an alias or a table name. With one table listed twice
            // under different aliases, its table name therefore brings in the columns of both.
            if (!item.tableName.empty() && !sameName(item.tableName, table.alias) &&
                !sameName(item.tableName, table.name))
                continue;
            any = true;
            for (std::size_t i = 0; i < table.columns.size(); ++i) {
                const SqlColumn& source = table.columns[i];
                projection.columns.push_back(
                    {source.name, source.type, source.size, table.name, table.alias, source.name});
                projection.items.push_back(nullptr);
                // Positions count over the combined row: the first column of a table at offset 3
                // gets 3.
                projection.positions.push_back(table.offset + static_cast<int>(i));
            }
        }
        // A name that fits no FROM table is an error, not an empty list of columns.
        if (!any)
            throwFieldNotFound(item.tableName + ".*");
    }

    static SqlRow projectRow(const Evaluator& evaluator,
                             const std::vector<const Expression*>& items,
                             const std::vector<int>& positions, const SqlRow& row) {
        SqlRow projected;
        projected.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            // The position decides: an item is read only where it is negative, so the null items
            // that "*" leaves are not followed.
            if (positions[i] >= 0)
                projected.push_back(row[positions[i]]);
            else
                projected.push_back(evaluator.value(*items[i], row));
        }
        return projected;
    }

    SqlCatalog& catalog_;
    const TABSSQLSelect& select_;
    // In FROM order, so one index serves tables_, ownScopes_, scope_.tables() and the plan's
    // tables.
    std::vector<std::unique_ptr<SqlTable>> tables_;
    ColumnScope scope_;
    std::vector<ColumnScope> ownScopes_;
    // Evaluates WHERE terms over joined rows; null until openTables() has run.
    std::unique_ptr<Evaluator> combined_;
};

} // namespace

SqlResult executeSelect(SqlCatalog& catalog, const TABSSQLSelect& select) {
    // The run and its open tables go when this returns; stored rows in the result live on through
    // their shared pointer.
    return SelectRun(catalog, select).run();
}

} // namespace korvane::engine::sql
