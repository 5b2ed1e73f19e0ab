#pragma once

#include "engine/sql/Value.h"

#include <string>
#include <variant>
#include <vector>

namespace korvane::engine::sql {

// Operators of expression nodes. Comparisons, logic and arithmetic take one or two operands;
// the functions and aggregates take one (COUNT with none stands for COUNT(*)).
enum TABSDataOperator {
    doEQ,
    doNE,
    doLT,
    doGT,
    doLE,
    doGE,
    doAND,
    doOR,
    doNOT,
    doISNULL,    // "x IS NULL", and "x = NULL" with the literal NULL
    doISNOTNULL, // "x IS NOT NULL", and "x <> NULL"
    doLIKE,
    doADD,
    doSUB,
    doMUL,
    doDIV,
    doNEG,
    doCONCAT, // ||
    doUPPER,
    doLOWER,
    doMAX,
    doMIN,
    doCOUNT,
    doSUM,
    doAVG,
};

struct Expression;

// A literal: a string, number, NULL, TRUE or FALSE. In filters a string compared with a
// column that ended in "*" has the asterisk removed and prefixMatch set: it then matches
// every value that begins with it.
struct Constant {
    Value value;
    bool prefixMatch = false;
};

// A parameter marker with the value bound to it while tokenising; a null value when the
// parameter had no type. The executor uses the value as a literal of its type and the name
// for its messages.
struct ParameterRef {
    std::string name;
    Value value;
};

// A column, optionally qualified by a table name or alias; names as written.
struct ColumnRef {
    std::string qualifier;
    std::string column;
};

struct Operation {
    TABSDataOperator op;
    std::vector<Expression> operands;
};

// A node of an expression tree: WHERE conditions, filters, select-list items, SET and VALUES
// expressions all share it.
struct Expression {
    std::variant<Constant, ParameterRef, ColumnRef, Operation> node;
};

inline bool isComparison(TABSDataOperator op) {
    return op == doEQ || op == doNE || op == doLT || op == doGT || op == doLE || op == doGE;
}

} // namespace korvane::engine::sql
