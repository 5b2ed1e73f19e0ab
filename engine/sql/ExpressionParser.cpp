#include "engine/sql/ExpressionParser.h"

#include "engine/sql/SqlError.h"

#include <utility>

namespace korvane::engine::sql {

namespace {

Expression operation(TABSDataOperator op, std::vector<Expression> operands) {
    return Expression{Operation{op, std::move(operands)}};
}

Expression unary(TABSDataOperator op, Expression operand) {
    std::vector<Expression> operands;
    operands.push_back(std::move(operand));
    return operation(op, std::move(operands));
}

Expression binary(TABSDataOperator op, Expression left, Expression right) {
    std::vector<Expression> operands;
    operands.push_back(std::move(left));
    operands.push_back(std::move(right));
    return operation(op, std::move(operands));
}

bool isNullLiteral(const Expression& expression) {
    const auto* constant = std::get_if<Constant>(&expression.node);
    return constant && isNull(constant->value);
}

struct FunctionName {
    const char* word;
    TABSDataOperator op;
};

constexpr FunctionName kFunctions[] = {
    {"MAX", doMAX}, {"MIN", doMIN},     {"COUNT", doCOUNT}, {"SUM", doSUM},
    {"AVG", doAVG}, {"UPPER", doUPPER}, {"LOWER", doLOWER},
};

class ExpressionParser {
public:
    explicit ExpressionParser(TSQLCommand& command) : cmd_(command) {}

    Expression parseOr() {
        int entryDepth = deepen();
        Expression left = parseAnd();
        while (cmd_.acceptWord("OR")) {
            deepen();
            left = binary(doOR, std::move(left), parseAnd());
        }
        depth_ = entryDepth;
        return left;
    }

private:
    // Every level of parentheses, function arguments or NOT and every link of an operator chain
    // makes the
    // tree one deeper. A bound keeps the parser, and every later walk of the tree, within the
    // stack. Returns the depth before; the caller restores it when its subtree is complete.
    int deepen() {
        if (++depth_ > kMaxDepth) {
            const TToken* token = cmd_.peek();
            throwNestedTooDeeply(token ? token->line : cmd_.endLine,
                                 token ? token->column : cmd_.endColumn);
        }
        return depth_ - 1;
    }

    Expression parseAnd() {
        int entryDepth = depth_;
        Expression left = parseNot();
        while (cmd_.acceptWord("AND")) {
            deepen();
            left = binary(doAND, std::move(left), parseNot());
        }
        depth_ = entryDepth;
        return left;
    }

    Expression parseNot() {
        if (!cmd_.acceptWord("NOT"))
            return parseComparison();
        int entryDepth = deepen();
        Expression operand = parseNot();
        depth_ = entryDepth;
        return unary(doNOT, std::move(operand));
    }

    Expression parseComparison() {
        Expression left = parseAdditive();
        if (cmd_.acceptWord("IS")) {
            bool negated = cmd_.acceptWord("NOT");
            cmd_.expectWord("NULL");
            return unary(negated ? doISNOTNULL : doISNULL, std::move(left));
        }
        if (cmd_.isWord("LIKE") || (cmd_.isWord("NOT") && cmd_.isWord("LIKE", 1))) {
            bool negated = cmd_.acceptWord("NOT");
            cmd_.expectWord("LIKE");
            Expression like = binary(doLIKE, std::move(left), parseAdditive());
            if (!negated)
                return like;
            return unary(doNOT, std::move(like));
        }
        TABSDataOperator op;
        if (!acceptComparisonOperator(op))
            return left;
        Expression right = parseAdditive();
        // Comparing with the literal NULL by = or <> asks whether the other side is null.
        if ((op == doEQ || op == doNE) && (isNullLiteral(left) || isNullLiteral(right))) {
            return unary(op == doEQ ? doISNULL : doISNOTNULL,
                         isNullLiteral(right) ? std::move(left) : std::move(right));
        }
        return binary(op, std::move(left), std::move(right));
    }

    // Two-character operators arrive as two tokens of one character each.
    bool acceptComparisonOperator(TABSDataOperator& op) {
        if (cmd_.acceptSymbol('=')) {
            op = doEQ;
        } else if (cmd_.acceptSymbol('<')) {
            op = cmd_.acceptSymbol('>') ? doNE : cmd_.acceptSymbol('=') ? doLE : doLT;
        } else if (cmd_.acceptSymbol('>')) {
            op = cmd_.acceptSymbol('=') ? doGE : doGT;
        } else if (cmd_.isSymbol('!') && cmd_.isSymbol('=', 1)) {
            cmd_.cursor += 2;
            op = doNE;
        } else {
            return false;
        }
        return true;
    }

    Expression parseAdditive() {
        int entryDepth = depth_;
        Expression left = parseMultiplicative();
        for (;; deepen()) {
            if (cmd_.acceptSymbol('+')) {
                left = binary(doADD, std::move(left), parseMultiplicative());
            } else if (cmd_.acceptSymbol('-')) {
                left = binary(doSUB, std::move(left), parseMultiplicative());
            } else if (cmd_.isSymbol('|') && cmd_.isSymbol('|', 1)) {
                cmd_.cursor += 2;
                left = binary(doCONCAT, std::move(left), parseMultiplicative());
            } else {
                depth_ = entryDepth;
                return left;
            }
        }
    }

    Expression parseMultiplicative() {
        int entryDepth = depth_;
        Expression left = parseUnary();
        for (;; deepen()) {
            if (cmd_.acceptSymbol('*')) {
                left = binary(doMUL, std::move(left), parseUnary());
            } else if (cmd_.acceptSymbol('/')) {
                left = binary(doDIV, std::move(left), parseUnary());
            } else {
                depth_ = entryDepth;
                return left;
            }
        }
    }

    // Signs before a primary; a minus before a number literal becomes part of the literal.
    Expression parseUnary() {
        bool minus = false;
        for (; cmd_.isSymbol('+') || cmd_.isSymbol('-'); ++cmd_.cursor)
            minus ^= cmd_.isSymbol('-');
        Expression operand = parsePrimary();
        if (!minus)
            return operand;
        if (auto* constant = std::get_if<Constant>(&operand.node)) {
            if (auto* integer = std::get_if<int64_t>(&constant->value)) {
                *integer = -*integer;
                return operand;
            }
            if (auto* real = std::get_if<double>(&constant->value)) {
                *real = -*real;
                return operand;
            }
        }
        return unary(doNEG, std::move(operand));
    }

    Expression parsePrimary() {
        const TToken* token = cmd_.peek();
        if (!token)
            cmd_.fail();
        switch (token->type) {
        case tktQuotedString:
        case tktInt:
        case tktFloat:
            ++cmd_.cursor;
            return Expression{Constant{token->value}};
        case tktParameter:
            ++cmd_.cursor;
            return Expression{ParameterRef{token->text, token->value}};
        case tktLeftParenthesis: {
            ++cmd_.cursor;
            Expression inner = parseOr();
            cmd_.expectSymbol(')');
            return inner;
        }
        case tktString:
        case tktBracketedString:
            return parseColumn();
        case tktReservedWord:
            return parseKeywordPrimary();
        default:
            cmd_.fail();
        }
    }

    Expression parseKeywordPrimary() {
        if (cmd_.acceptWord("NULL"))
            return Expression{Constant{}};
        if (cmd_.acceptWord("TRUE"))
            return Expression{Constant{true}};
        if (cmd_.acceptWord("FALSE"))
            return Expression{Constant{false}};
        for (const FunctionName& function : kFunctions) {
            if (!cmd_.isWord(function.word) || !cmd_.isSymbol('(', 1))
                continue;
            cmd_.cursor += 2;
            std::vector<Expression> operands;
            if (!(function.op == doCOUNT && cmd_.acceptSymbol('*')))
                operands.push_back(parseOr());
            cmd_.expectSymbol(')');
            return operation(function.op, std::move(operands));
        }
        cmd_.fail();
    }

    Expression parseColumn() {
        std::string first = cmd_.expectName();
        if (!cmd_.acceptSymbol('.'))
            return Expression{ColumnRef{"", std::move(first)}};
        return Expression{ColumnRef{std::move(first), cmd_.expectName()}};
    }

    static constexpr int kMaxDepth = 500;

    TSQLCommand& cmd_;
    int depth_ = 0;
};

} // namespace

Expression parseExpression(TSQLCommand& command) {
    return ExpressionParser(command).parseOr();
}

} // namespace korvane::engine::sql
