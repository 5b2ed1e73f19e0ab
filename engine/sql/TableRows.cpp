#include "engine/sql/TableRows.h"

#include "engine/sql/ExecutorErrors.h"
#include "engine/sql/ValueCompare.h"
#include "platform/os/Collation.h"

#include <cerrno>
#include <cstdlib>

namespace korvane::engine::sql {

namespace {

constexpr int kDecimal = 10;

// Nested ANDs are flattened, so a AND (b AND c) gives a, b, c in that order, while any other node,
// an OR included, stays whole as one term. The pointers lead into the expression tree, which must
// outlive the list.
void collectConjuncts(const Expression& expression, std::vector<const Expression*>& out) {
    const auto* operation = std::get_if<Operation>(&expression.node);
    if (operation && operation->op == doAND) {
        for (const Expression& operand : operation->operands)
            collectConjuncts(operand, out);
    } else {
        out.push_back(&expression);
    }
}

// The string constant of an equality that an index can answer; prefix constants cannot be.
const Value* indexableConstant(const Expression& expression) {
    if (const auto* constant = std::get_if<Constant>(&expression.node)) {
        if (!constant->prefixMatch && std::holds_alternative<std::string>(constant->value))
            return &constant->value;
    } else if (const auto* parameter = std::get_if<ParameterRef>(&expression.node)) {
        if (std::holds_alternative<std::string>(parameter->value))
            return &parameter->value;
    }
    return nullptr;
}

struct IndexLookup {
    int position = -1;
    const Value* value = nullptr;
};

std::optional<IndexLookup> indexLookupOf(const Expression& condition, const Evaluator& evaluator) {
    const auto* operation = std::get_if<Operation>(&condition.node);
    if (!operation || operation->op != doEQ)
        return std::nullopt;
    // Both ways round are tried, so name = 'x' and 'x' = name each qualify: side picks the operand
    // read as the column, 1 - side the one read as the constant. The value pointer refers into the
    // condition.
    for (int side = 0; side < 2; ++side) {
        const auto* column = std::get_if<ColumnRef>(&operation->operands[side].node);
        const Value* value = indexableConstant(operation->operands[1 - side]);
        if (column && value)
            return IndexLookup{evaluator.position(*column), value};
    }
    return std::nullopt;
}

} // namespace

// An absent condition gives an empty list, which findRows takes as "every row matches".
std::vector<const Expression*> conjunctsOf(const std::optional<Expression>& condition) {
    std::vector<const Expression*> out;
    if (condition)
        collectConjuncts(*condition, out);
    return out;
}

std::vector<FoundRow> findRows(SqlTable& table, const Evaluator& evaluator,
                               const std::vector<const Expression*>& conditions,
                               const std::vector<OrderColumn>& order, bool* ordered) {
    if (ordered)
        *ordered = false;
    std::vector<FoundRow> found;
    // The row is moved into the result only after all conditions have read it. Rejected and
    // accepted rows both return true, so a mismatch does not look different to the scan.
    RowVisitor keep = [&](RowId id, SqlRow& row) {
        for (const Expression* condition : conditions) {
            if (!evaluator.isTrue(*condition, row))
                return true;
        }
        found.push_back({id, std::move(row)});
        return true;
    };
    // The first term that scanEqual accepts decides the scan. A false result goes on to the next
    // term with the same found list, so scanEqual must not have passed rows to keep before it
    // returns false. This path leaves ordered false even when an order was asked for, and the
    // caller then has to sort.
    for (const Expression* condition : conditions) {
        std::optional<IndexLookup> lookup = indexLookupOf(*condition, evaluator);
        if (lookup && table.scanEqual(lookup->position, *lookup->value, keep))
            return found;
    }
    if (!order.empty() && table.scanOrdered(order, keep)) {
        if (ordered)
            *ordered = true;
        return found;
    }
    table.scan(keep);
    return found;
}

Value valueForColumn(const Value& value, const SqlColumn& column) {
    if (isNull(value))
        return value;
    const auto* text = std::get_if<std::string>(&value);
    switch (column.type) {
    case SqlType::String:
        return valueText(value);
    case SqlType::Integer:
        if (std::holds_alternative<int64_t>(value))
            return value;
        if (const auto* real = std::get_if<double>(&value))
            return static_cast<int64_t>(*real);
        if (const auto* flag = std::get_if<bool>(&value))
            return static_cast<int64_t>(*flag);
        if (text && !text->empty()) {
            char* end = nullptr;
            errno = 0;
            long long number = std::strtoll(text->c_str(), &end, kDecimal);
            if (*end == '\0' && errno == 0)
                return static_cast<int64_t>(number);
        }
        break;
    case SqlType::Float:
        if (const auto* integer = std::get_if<int64_t>(&value))
            return static_cast<double>(*integer);
        if (std::holds_alternative<double>(value))
            return value;
        if (text && !text->empty()) {
            char* end = nullptr;
            double number = std::strtod(text->c_str(), &end);
            if (*end == '\0')
                return number;
        }
        break;
    case SqlType::Boolean:
        if (std::holds_alternative<bool>(value))
            return value;
        if (const auto* integer = std::get_if<int64_t>(&value))
            return *integer != 0;
        if (text && compareTextIgnoringAsciiCase(*text, "true") == 0)
            return true;
        if (text && compareTextIgnoringAsciiCase(*text, "false") == 0)
            return false;
        break;
    case SqlType::Other:
        return value;
    }
    throwCannotConvert(valueText(value), column.name);
}

} // namespace korvane::engine::sql
