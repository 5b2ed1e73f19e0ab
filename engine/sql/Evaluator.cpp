#include "engine/sql/Evaluator.h"

#include "engine/sql/ExecutorErrors.h"
#include "engine/sql/TextFunctions.h"
#include "engine/sql/ValueCompare.h"

namespace korvane::engine::sql {

namespace {

// The default Value is null, so an Unknown condition used as data becomes null.
Value fromTruth(Truth truth) {
    if (truth == Truth::Unknown)
        return {};
    return truth == Truth::True;
}

Truth toTruth(bool flag) {
    return flag ? Truth::True : Truth::False;
}

bool isCaseFunction(const Expression& expression) {
    const auto* operation = std::get_if<Operation>(&expression.node);
    return operation && (operation->op == doUPPER || operation->op == doLOWER);
}

// A column, also under UPPER or LOWER.
bool isColumnSide(const Expression& expression) {
    if (std::holds_alternative<ColumnRef>(expression.node))
        return true;
    // Looks through nested calls, so UPPER(LOWER(Name)) still counts as a column, while Name ||
    // 'x' does not.
    return isCaseFunction(expression) &&
           isColumnSide(std::get<Operation>(expression.node).operands[0]);
}

// A string literal or a bound parameter; a parameter without a value counts as a null
// constant, which equals a null column.
bool isConstantSide(const Expression& expression) {
    if (const auto* constant = std::get_if<Constant>(&expression.node))
        return std::holds_alternative<std::string>(constant->value);
    if (const auto* parameter = std::get_if<ParameterRef>(&expression.node))
        return std::holds_alternative<std::string>(parameter->value) || isNull(parameter->value);
    return false;
}

// order is negative, zero or positive, as the left side is less than, equal to or greater than the
// right. The default stands for doGE, so callers must pass a comparison operator.
bool applies(TABSDataOperator op, int order) {
    switch (op) {
    case doEQ:
        return order == 0;
    case doNE:
        return order != 0;
    case doLT:
        return order < 0;
    case doGT:
        return order > 0;
    case doLE:
        return order <= 0;
    default: // doGE
        return order >= 0;
    }
}

Value arithmetic(TABSDataOperator op, const Value& a, const Value& b) {
    if (isNull(a) || isNull(b))
        return {};
    // Plus joins two strings, so '1' + '2' is '12', while '1' + 2 is refused below. The ||
    // operator joins the text of any two non-null values.
    if (op == doCONCAT || (op == doADD && std::holds_alternative<std::string>(a) &&
                           std::holds_alternative<std::string>(b)))
        return valueText(a) + valueText(b);
    if (!isNumber(a) || !isNumber(b))
        throwIncompatibleTypes(typeName(a), typeName(b));
    // Division is kept out so that it is done in floating point: 7 / 2 gives 3.5.
    if (std::holds_alternative<int64_t>(a) && std::holds_alternative<int64_t>(b) && op != doDIV) {
        int64_t x = std::get<int64_t>(a), y = std::get<int64_t>(b), result;
        bool overflow = op == doADD   ? __builtin_add_overflow(x, y, &result)
                        : op == doSUB ? __builtin_sub_overflow(x, y, &result)
                                      : __builtin_mul_overflow(x, y, &result);
        // On overflow the result is dropped and computed again as a double below, so a large sum
        // loses precision but does not wrap.
        if (!overflow)
            return result;
    }
    double x = asDouble(a), y = asDouble(b);
    switch (op) {
    case doADD:
        return x + y;
    case doSUB:
        return x - y;
    case doMUL:
        return x * y;
    default:
        // Division by zero gives null, not an error.
        if (y == 0)
            return {};
        return x / y;
    }
}

} // namespace

bool isAggregate(TABSDataOperator op) {
    return op == doMAX || op == doMIN || op == doCOUNT || op == doSUM || op == doAVG;
}

void Evaluator::bind(const Expression& expression, MissingColumn onMissing) {
    if (const auto* column = std::get_if<ColumnRef>(&expression.node)) {
        int position = scope_.find(*column);
        if (position < 0) {
            if (onMissing == MissingColumn::SearchCondition)
                throwSearchConditionNotApplicable();
            throwFieldNotFound(column->qualifier.empty()
                                   ? column->column
                                   : column->qualifier + "." + column->column);
        }
        // Stored under the address of the node, so the expression must not be moved or copied
        // between bind and value; a copy would count as unbound.
        positions_[column] = position;
    } else if (const auto* operation = std::get_if<Operation>(&expression.node)) {
        for (const Expression& operand : operation->operands)
            bind(operand, onMissing);
    }
}

int Evaluator::position(const ColumnRef& column) const {
    auto found = positions_.find(&column);
    // Reached when a column is evaluated without a successful bind.
    if (found == positions_.end())
        throwSearchConditionNotApplicable();
    return found->second;
}

Value Evaluator::value(const Expression& expression, const SqlRow& row) const {
    return std::visit(
        [&](const auto& node) -> Value {
            using Node = std::decay_t<decltype(node)>;
            if constexpr (std::is_same_v<Node, Constant> || std::is_same_v<Node, ParameterRef>)
                return node.value;
            else if constexpr (std::is_same_v<Node, ColumnRef>)
                return row[position(node)];
            else
                return operation(node, expression, row);
        },
        expression.node);
}

// node is the expression that holds operation: truth takes it as its argument, and its address is
// the key for aggregates_.
Value Evaluator::operation(const Operation& operation, const Expression& node,
                           const SqlRow& row) const {
    const auto& operands = operation.operands;
    switch (operation.op) {
    case doEQ:
    case doNE:
    case doLT:
    case doGT:
    case doLE:
    case doGE:
    case doAND:
    case doOR:
    case doNOT:
    case doISNULL:
    case doISNOTNULL:
    case doLIKE:
        // truth handles these operators itself and does not hand the same node back to value, so
        // the two cannot call each other forever.
        return fromTruth(truth(node, row));
    case doADD:
    case doSUB:
    case doMUL:
    case doDIV:
    case doCONCAT:
        return arithmetic(operation.op, value(operands[0], row), value(operands[1], row));
    case doNEG: {
        Value operand = value(operands[0], row);
        if (const auto* integer = std::get_if<int64_t>(&operand))
            return *integer == INT64_MIN ? Value(-static_cast<double>(*integer)) : Value(-*integer);
        if (const auto* real = std::get_if<double>(&operand))
            return -*real;
        if (isNull(operand))
            return {};
        throwIncompatibleTypes(typeName(operand), "Integer");
    }
    case doUPPER:
    case doLOWER: {
        Value operand = value(operands[0], row);
        if (isNull(operand))
            return {};
        return changeCase(valueText(operand), operation.op == doUPPER);
    }
    default: {
        // An aggregate has no value for a single row; its result must already be in aggregates_
        // under this node, otherwise the condition is refused.
        auto found = aggregates_.find(&node);
        if (found == aggregates_.end())
            throwSearchConditionNotApplicable();
        return found->second;
    }
    }
}

Truth Evaluator::junction(const std::vector<Expression>& operands, const SqlRow& row,
                          Truth decisive) const {
    Truth left = truth(operands[0], row);
    if (left == decisive)
        return left;
    Truth right = truth(operands[1], row);
    if (right == decisive)
        return right;
    return left == right ? left : Truth::Unknown;
}

Truth Evaluator::truthOfValue(const Expression& expression, const SqlRow& row) const {
    Value result = value(expression, row);
    if (isNull(result))
        return Truth::Unknown;
    if (const auto* flag = std::get_if<bool>(&result))
        return toTruth(*flag);
    throwSearchConditionNotApplicable();
}

Truth Evaluator::truth(const Expression& expression, const SqlRow& row) const {
    const auto* operation = std::get_if<Operation>(&expression.node);
    if (!operation || isAggregate(operation->op))
        return truthOfValue(expression, row);
    const auto& operands = operation->operands;
    switch (operation->op) {
    case doAND:
        return junction(operands, row, Truth::False);
    case doOR:
        return junction(operands, row, Truth::True);
    case doNOT: {
        Truth operand = truth(operands[0], row);
        return operand == Truth::Unknown ? operand : toTruth(operand == Truth::False);
    }
    case doISNULL:
        return toTruth(isNull(value(operands[0], row)));
    case doISNOTNULL:
        return toTruth(!isNull(value(operands[0], row)));
    case doLIKE: {
        Value text = value(operands[0], row), pattern = value(operands[1], row);
        if (isNull(text) || isNull(pattern))
            return Truth::Unknown;
        return toTruth(matchesLike(valueText(text), valueText(pattern), caseInsensitive_));
    }
    default:
        if (isComparison(operation->op))
            return comparison(*operation, row);
        return truthOfValue(expression, row);
    }
}

Truth Evaluator::comparison(const Operation& operation, const SqlRow& row) const {
    const Expression& left = operation.operands[0];
    const Expression& right = operation.operands[1];
    // UPPER or LOWER on either side makes the whole comparison ignore case, even if the evaluator
    // is otherwise case-sensitive.
    bool caseInsensitive = caseInsensitive_ || isCaseFunction(left) || isCaseFunction(right);
    const Expression* constant = nullptr;
    if (isColumnSide(left) && isConstantSide(right))
        constant = &right;
    else if (isColumnSide(right) && isConstantSide(left))
        constant = &left;

    Value a = value(left, row);
    Value b = value(right, row);
    if (constant) {
        // A prefix constant compares with as many characters of the column value as it has.
        const auto* literal = std::get_if<Constant>(&constant->node);
        if (literal && literal->prefixMatch) {
            // Shortens the local copy, not the row: Smithson against the prefix Smith becomes
            // Smith and compares equal. A shorter or null value is left alone.
            Value& columnValue = constant == &right ? a : b;
            if (auto* text = std::get_if<std::string>(&columnValue)) {
                // The std::get cannot fail, because isConstantSide accepts a literal only if it
                // holds a string.
                std::size_t length = std::get<std::string>(literal->value).size();
                if (text->size() > length)
                    text->resize(length);
            }
        }
        int order;
        // Null sorts before any other value here and equals another null. A null column is
        // therefore less than 'A' and also <> 'A', and it equals a parameter without a value.
        if (isNull(a) || isNull(b))
            order = isNull(a) == isNull(b) ? 0 : (isNull(a) ? -1 : 1);
        else
            order = compareValues(a, b, caseInsensitive);
        return toTruth(applies(operation.op, order));
    }
    // Other pairs, such as two columns or a column and a number, follow the usual SQL rule that
    // null makes the comparison Unknown.
    if (isNull(a) || isNull(b))
        return Truth::Unknown;
    return toTruth(applies(operation.op, compareValues(a, b, caseInsensitive)));
}

} // namespace korvane::engine::sql
