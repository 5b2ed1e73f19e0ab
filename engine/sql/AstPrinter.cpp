/*
 * Turns parsed SQL expressions and statements into nested, parenthesised text. The two
 * toSExpression overloads are the way in: each visits its variant with a printer that has one call
 * operator per node or statement type. The printers call toSExpression again for nested
 * expressions, so a tree is printed depth first, each operator before its operands. Optional parts
 * bring their own leading space or yield an empty string, so callers join the pieces without
 * checking them. No state is kept between calls.
 */
#include "engine/sql/AstPrinter.h"

#include <charconv>

namespace korvane::engine::sql {

namespace {

// Brackets a name that is empty or holds a character outside the word set: Site stays Site, Order
// Id becomes [Order Id] and an empty name becomes []. Bytes from 0x80 up count as word characters,
// so UTF-8 letters beyond ASCII need no brackets.
std::string name(const std::string& text) {
    bool plain = !text.empty();
    for (char c : text) {
        // The cast below matters where char is signed: a byte such as 0xC3 would be negative there
        // and fail the comparison with 0x80.
        bool wordChar = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '$' ||
                        static_cast<unsigned char>(c) >= 0x80;
        plain = plain && wordChar;
    }
    return plain ? text : "[" + text + "]";
}

// Each part is bracketed on its own, so a dot inside a name cannot be taken for the separator:
// table A.B with column C gives [A.B].C.
std::string qualified(const std::string& qualifier, const std::string& column) {
    return qualifier.empty() ? name(column) : name(qualifier) + "." + name(column);
}

std::string valueText(const Value& value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return "NULL"; }
        std::string operator()(const std::string& text) const {
            std::string quoted = "'";
            for (char c : text)
                quoted += c == '\'' ? "''" : std::string(1, c);
            return quoted + "'";
        }
        std::string operator()(int64_t integer) const { return std::to_string(integer); }
        std::string operator()(double real) const {
            char digits[32];
            // Without a precision, std::to_chars writes the shortest digits that read back as the
            // same double, which fit well within 32 characters. 0.1 prints as 0.1, and 2.0 prints
            // as 2, just like the integer 2.
            auto end = std::to_chars(digits, digits + sizeof digits, real).ptr;
            // to_chars adds no terminating zero, so the returned end pointer sets the length.
            return std::string(digits, end);
        }
        std::string operator()(bool boolean) const { return boolean ? "TRUE" : "FALSE"; }
    };
    return std::visit(Visitor{}, value);
}

// The switch has no default, so a compiler that checks enum switches can point out an operator
// added without a name; at run time such a value gives "?".
const char* operatorName(TABSDataOperator op) {
    switch (op) {
    case doEQ:
        return "=";
    case doNE:
        return "<>";
    case doLT:
        return "<";
    case doGT:
        return ">";
    case doLE:
        return "<=";
    case doGE:
        return ">=";
    case doAND:
        return "and";
    case doOR:
        return "or";
    case doNOT:
        return "not";
    case doISNULL:
        return "is-null";
    case doISNOTNULL:
        return "is-not-null";
    case doLIKE:
        return "like";
    case doADD:
        return "+";
    case doSUB:
        return "-";
    case doMUL:
        return "*";
    case doDIV:
        return "/";
    // Unary minus has its own word to keep it apart from subtraction: -A prints as (neg A), A - B
    // as (- A B).
    case doNEG:
        return "neg";
    case doCONCAT:
        return "||";
    case doUPPER:
        return "upper";
    case doLOWER:
        return "lower";
    case doMAX:
        return "max";
    case doMIN:
        return "min";
    case doCOUNT:
        return "count";
    case doSUM:
        return "sum";
    case doAVG:
        return "avg";
    }
    return "?";
}

// Starts with a space because callers append it straight after the previous part; without a
// condition nothing is added.
std::string where(const std::optional<Expression>& condition) {
    return condition ? " (where " + toSExpression(*condition) + ")" : "";
}

// A pseudonym wraps whatever was selected: Site as S gives (as Site S), while p.* without one
// stays p.*.
std::string item(const TABSSelectListItem& item) {
    std::string text = item.allFields ? (item.tableName.empty() ? "*" : name(item.tableName) + ".*")
                                      : toSExpression(item.expression);
    return item.pseudonym.empty() ? text : "(as " + text + " " + name(item.pseudonym) + ")";
}

// A columnNumber above 0 means sorting by position in the select list, and the names are then
// ignored; otherwise the column name is printed.
std::string sortSpecification(const TABSSortSpecification& sortItem) {
    std::string text = sortItem.columnNumber > 0
                           ? std::to_string(sortItem.columnNumber)
                           : qualified(sortItem.tableName, sortItem.columnName);
    return sortItem.descending ? "(desc " + text + ")" : text;
}

// Declared ahead because columnDefinition, which comes first, calls it.
std::string typeName(const ColumnDefinition& column);

std::string columnDefinition(const ColumnDefinition& c) {
    return "(" + name(c.name) + " " + typeName(c) + (c.notNull ? " not-null" : "") +
           (c.unique ? " unique" : "") + ")";
}

std::string typeName(const ColumnDefinition& column) {
    switch (column.type) {
    case ColumnType::String:
        // A size of 0 or less counts as not given: VARCHAR(20) prints as string(20), plain VARCHAR
        // as string.
        return column.size > 0 ? "string(" + std::to_string(column.size) + ")" : "string";
    case ColumnType::SmallInt:
        return "smallint";
    case ColumnType::Integer:
        return "integer";
    case ColumnType::LargeInt:
        return "largeint";
    case ColumnType::AutoInc:
        return "autoinc";
    case ColumnType::Double:
        return "double";
    case ColumnType::Boolean:
        return "boolean";
    case ColumnType::Date:
        return "date";
    case ColumnType::Time:
        return "time";
    case ColumnType::DateTime:
        return "datetime";
    case ColumnType::Memo:
        return "memo";
    case ColumnType::Blob:
        return "blob";
    }
    return "?";
}

// Joins the printed elements with single spaces; an empty list gives an empty string. The space
// depends on whether text is still empty, so print must return at least one character for its
// element, as the printers used here do.
template <typename T, typename F> std::string list(const std::vector<T>& items, F print) {
    std::string text;
    for (const T& element : items)
        text += (text.empty() ? "" : " ") + print(element);
    return text;
}

// std::visit needs a call operator for each alternative of Statement, so a new statement type
// without one here does not compile.
struct StatementPrinter {
    std::string operator()(const TABSSQLSelect& s) const {
        std::string text = "(select (" + list(s.selectList, item) + ") (from " +
                           list(s.from,
                                [](const TableReference& table) {
                                    return table.alias.empty() ? name(table.tableName)
                                                               : "(" + name(table.tableName) + " " +
                                                                     name(table.alias) + ")";
                                }) +
                           ")" + where(s.where);
        if (!s.orderBy.empty())
            text += " (order-by " + list(s.orderBy, sortSpecification) + ")";
        return text + ")";
    }
    std::string operator()(const TABSSQLUpdate& s) const {
        return "(update " + name(s.tableName) + " (set " +
               list(s.assignments,
                    [](const Assignment& a) {
                        return "(" + name(a.column) + " " + toSExpression(a.value) + ")";
                    }) +
               ")" + where(s.where) + ")";
    }
    std::string operator()(const TABSSQLInsert& s) const {
        // Without a column list the whole group is left out, so INSERT INTO T VALUES (1, 2) gives
        // (insert T (values 1 2)).
        std::string columns = s.columns.empty() ? "" : " (" + list(s.columns, name) + ")";
        return "(insert " + name(s.tableName) + columns + " (values " +
               list(s.values, [](const Expression& e) { return toSExpression(e); }) + "))";
    }
    std::string operator()(const TABSSQLDelete& s) const {
        return "(delete " + name(s.tableName) + where(s.where) + ")";
    }
    std::string operator()(const TABSSQLCreateTable& s) const {
        std::string text =
            "(create-table " + name(s.tableName) + " " + list(s.columns, columnDefinition);
        // Collects the key here even if it was declared at a column: Id INTEGER PRIMARY KEY gives
        // (Id integer) followed by (primary-key Id).
        if (!s.primaryKey.empty())
            text += " (primary-key " + list(s.primaryKey, name) + ")";
        return text + ")";
    }
    std::string operator()(const TABSSQLCreateIndex& s) const {
        return std::string(s.unique ? "(create-unique-index " : "(create-index ") +
               name(s.indexName) + " " + name(s.tableName) + " " +
               list(s.columns,
                    [](const IndexColumn& c) {
                        return c.descending ? "(desc " + name(c.name) + ")" : name(c.name);
                    }) +
               ")";
    }
    std::string operator()(const TABSSQLAlterTable& s) const {
        return "(alter-table " + name(s.tableName) + " " +
               list(s.actions,
                    [](const TABSSQLAlterTable::Action& a) {
                        // A drop action is printed from the column name alone; the rest of its
                        // column definition carries no meaning.
                        return a.kind == TABSSQLAlterTable::AddColumn
                                   ? "(add " + columnDefinition(a.column) + ")"
                                   : "(drop " + name(a.column.name) + ")";
                    }) +
               ")";
    }
    std::string operator()(const TABSSQLDropTable& s) const {
        return "(drop-table " + name(s.tableName) + ")";
    }
    std::string operator()(const TABSSQLDropIndex& s) const {
        // DROP INDEX T.I and DROP INDEX I ON T fill the same fields, so both print as (drop-index
        // T.I).
        return "(drop-index " + qualified(s.tableName, s.indexName) + ")";
    }
    std::string operator()(const TABSSQLRenameTable& s) const {
        return "(rename-table " + name(s.tableName) + " " + name(s.newName) + ")";
    }
    std::string operator()(const TABSSQLTruncateTable& s) const {
        return "(truncate-table " + name(s.tableName) + ")";
    }
    std::string operator()(const TABSSQLTransaction& s) const {
        switch (s.kind) {
        case TABSSQLTransaction::Start:
            return "(start-transaction)";
        case TABSSQLTransaction::Commit:
            return "(commit)";
        case TABSSQLTransaction::Rollback:
            return "(rollback)";
        }
        return "?";
    }
};

struct ExpressionPrinter {
    std::string operator()(const Constant& c) const {
        // The prefix mark shows that the constant is compared with just the start of a column
        // value, which the plain text would hide.
        return c.prefixMatch ? "(prefix " + valueText(c.value) + ")" : valueText(c.value);
    }
    std::string operator()(const ParameterRef& p) const {
        return "(param " + name(p.name) + " " + valueText(p.value) + ")";
    }
    std::string operator()(const ColumnRef& c) const { return qualified(c.qualifier, c.column); }
    std::string operator()(const Operation& o) const {
        // The explicit std::string is needed because the literal and the operator name are both
        // char pointers, which cannot be added.
        std::string text = std::string("(") + operatorName(o.op);
        // COUNT(*) is stored as a count without operands, so the star is put back here; COUNT(A)
        // prints as (count A).
        if (o.op == doCOUNT && o.operands.empty())
            text += " *";
        for (const Expression& operand : o.operands)
            text += " " + toSExpression(operand);
        return text + ")";
    }
};

} // namespace

// Declared in the header, so the helpers above can call it before this definition; that closes the
// recursion for nested operands.
std::string toSExpression(const Expression& expression) {
    return std::visit(ExpressionPrinter{}, expression.node);
}

std::string toSExpression(const Statement& statement) {
    return std::visit(StatementPrinter{}, statement);
}

} // namespace korvane::engine::sql
