/*
 * Turns the tokens of a command into an expression tree by recursive descent, with one method per
 * precedence level. From loosest to tightest these are OR, AND, NOT, comparison, additive,
 * multiplicative, sign and primary; each level reads its operands through the next tighter one,
 * and parentheses and function arguments start again at OR. All levels advance the cursor of the
 * same command and stop at the first token they cannot use, leaving it to the caller. Subtrees
 * carry their height upwards so that the size limit can be checked as each node is built.
 */
#include "engine/sql/ExpressionParser.h"

#include "engine/sql/SqlError.h"

#include <algorithm>
#include <utility>

namespace korvane::engine::sql {

namespace {

struct FunctionName {
    const char* word;
    TABSDataOperator op;
};

// These words act as functions only when an opening parenthesis follows directly.
constexpr FunctionName kFunctions[] = {
    {"MAX", doMAX}, {"MIN", doMIN},     {"COUNT", doCOUNT}, {"SUM", doSUM},
    {"AVG", doAVG}, {"UPPER", doUPPER}, {"LOWER", doLOWER},
};

// An expression and the number of node levels from its root down.
struct Subtree {
    Expression expression;
    // Leaves keep 1; node() works out the height of everything else.
    int height = 1;
};

// True only for the literal itself, also in parentheses. A parameter bound to null is a
// ParameterRef and does not count.
bool isNullLiteral(const Subtree& subtree) {
    const auto* constant = std::get_if<Constant>(&subtree.expression.node);
    return constant && isNull(constant->value);
}

// Trees are walked recursively here and by the executor, and parentheses and NOT are read
// recursively; both are bounded so that no text can exhaust the stack. The raised error names
// the token where the bound was crossed.
class ExpressionParser {
public:
    explicit ExpressionParser(TSQLCommand& command) : cmd_(command) {}

    // Each call holds one level of depth until it returns. The outermost call takes the first, so
    // 199 nested parentheses are accepted and the 200th is refused.
    Subtree parseOr() {
        enter();
        Subtree left = parseAnd();
        while (cmd_.acceptWord("OR"))
            left = node(doOR, std::move(left), parseAnd());
        --depth_;
        return left;
    }

private:
    // Depth limits the parser's own recursion, height the finished tree. Both are needed: a chain
    // such as a OR b OR c is read in a loop at constant depth, yet grows one level higher with
    // each operator. With bare columns, 999 ORs reach height 1000 and one more fails.
    static constexpr int kMaxDepth = 200;
    static constexpr int kMaxHeight = 1000;

    [[noreturn]] void failTooDeep() const {
        // At the end of the command there is no token to name, so the end position is reported.
        const TToken* token = cmd_.peek();
        throwNestedTooDeeply(token ? token->line : cmd_.endLine,
                             token ? token->column : cmd_.endColumn);
    }

    void enter() {
        if (++depth_ > kMaxDepth)
            failTooDeep();
    }

    // The new node stands one level above its tallest operand: operands of heights 1 and 3 give 4.
    // With no operands, as for COUNT(*), the height stays 1.
    Subtree node(TABSDataOperator op, std::vector<Subtree> operands) {
        Subtree built{Expression{Operation{op, {}}}, 1};
        auto& children = std::get<Operation>(built.expression.node).operands;
        for (Subtree& operand : operands) {
            built.height = std::max(built.height, operand.height + 1);
            children.push_back(std::move(operand.expression));
        }
        if (built.height > kMaxHeight)
            failTooDeep();
        return built;
    }

    Subtree node(TABSDataOperator op, Subtree operand) {
        std::vector<Subtree> operands;
        operands.push_back(std::move(operand));
        return node(op, std::move(operands));
    }

    Subtree node(TABSDataOperator op, Subtree left, Subtree right) {
        std::vector<Subtree> operands;
        operands.push_back(std::move(left));
        operands.push_back(std::move(right));
        return node(op, std::move(operands));
    }

    Subtree parseAnd() {
        Subtree left = parseNot();
        while (cmd_.acceptWord("AND"))
            left = node(doAND, std::move(left), parseNot());
        return left;
    }

    // NOT binds looser than a comparison, so NOT a = 1 negates the whole comparison. Repeated NOTs
    // recurse, and each holds a depth level until its operand has been read.
    Subtree parseNot() {
        if (!cmd_.acceptWord("NOT"))
            return parseComparison();
        enter();
        Subtree operand = parseNot();
        --depth_;
        return node(doNOT, std::move(operand));
    }

    // Reads at most one comparison: in a = b = c the second equals sign is left unread.
    Subtree parseComparison() {
        Subtree left = parseAdditive();
        if (cmd_.acceptWord("IS")) {
            bool negated = cmd_.acceptWord("NOT");
            cmd_.expectWord("NULL");
            return node(negated ? doISNOTNULL : doISNULL, std::move(left));
        }
        // Looks one word past NOT before consuming it, so a NOT without LIKE stays unread. There
        // is no operator for NOT LIKE; it becomes a NOT node over a LIKE node.
        if (cmd_.isWord("LIKE") || (cmd_.isWord("NOT") && cmd_.isWord("LIKE", 1))) {
            bool negated = cmd_.acceptWord("NOT");
            cmd_.expectWord("LIKE");
            Subtree like = node(doLIKE, std::move(left), parseAdditive());
            return negated ? node(doNOT, std::move(like)) : std::move(like);
        }
        TABSDataOperator op;
        if (!acceptComparisonOperator(op))
            return left;
        Subtree right = parseAdditive();
        // Comparing with the literal NULL by = or <> asks whether the other side is null.
        if ((op == doEQ || op == doNE) && (isNullLiteral(left) || isNullLiteral(right))) {
            // The operand kept is the side that is not NULL; if both are, the left one is kept and
            // NULL = NULL becomes NULL IS NULL. Orderings such as < keep NULL as an ordinary
            // operand.
            return node(op == doEQ ? doISNULL : doISNOTNULL,
                        isNullLiteral(right) ? std::move(left) : std::move(right));
        }
        return node(op, std::move(left), std::move(right));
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
            // Here nothing has been consumed and op is unset, so the caller must not read it. A
            // lone exclamation mark also ends up here.
            return false;
        }
        return true;
    }

    // Operators of this level group from the left: 10 - 3 - 2 is (10 - 3) - 2, and a + b || c is
    // (a + b) || c.
    Subtree parseAdditive() {
        Subtree left = parseMultiplicative();
        for (;;) {
            if (cmd_.acceptSymbol('+')) {
                left = node(doADD, std::move(left), parseMultiplicative());
            } else if (cmd_.acceptSymbol('-')) {
                left = node(doSUB, std::move(left), parseMultiplicative());
            } else if (cmd_.isSymbol('|') && cmd_.isSymbol('|', 1)) {
                cmd_.cursor += 2;
                left = node(doCONCAT, std::move(left), parseMultiplicative());
            } else {
                return left;
            }
        }
    }

    Subtree parseMultiplicative() {
        Subtree left = parseUnary();
        for (;;) {
            if (cmd_.acceptSymbol('*'))
                left = node(doMUL, std::move(left), parseUnary());
            else if (cmd_.acceptSymbol('/'))
                left = node(doDIV, std::move(left), parseUnary());
            else
                return left;
        }
    }

    // Signs before a primary; a minus before a number literal becomes part of the literal.
    Subtree parseUnary() {
        bool minus = false;
        // Each minus flips the flag and a plus leaves it alone, so - + 5 gives -5 and - - 5 gives
        // 5.
        for (; cmd_.isSymbol('+') || cmd_.isSymbol('-'); ++cmd_.cursor)
            minus ^= cmd_.isSymbol('-');
        Subtree operand = parsePrimary();
        if (!minus)
            return operand;
        // Parentheses leave no node behind, so -(5) folds into the literal as well. Other
        // constants, such as strings and NULL, get a doNEG node.
        if (auto* constant = std::get_if<Constant>(&operand.expression.node)) {
            if (auto* integer = std::get_if<int64_t>(&constant->value)) {
                *integer = -*integer;
                return operand;
            }
            if (auto* real = std::get_if<double>(&constant->value)) {
                *real = -*real;
                return operand;
            }
        }
        return node(doNEG, std::move(operand));
    }

    Subtree parsePrimary() {
        const TToken* token = cmd_.peek();
        if (!token)
            cmd_.fail();
        switch (token->type) {
        case tktQuotedString:
        case tktInt:
        case tktFloat:
            ++cmd_.cursor;
            return {Expression{Constant{token->value}}};
        case tktParameter:
            ++cmd_.cursor;
            return {Expression{ParameterRef{token->text, token->value}}};
        case tktLeftParenthesis: {
            ++cmd_.cursor;
            Subtree inner = parseOr();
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

    Subtree parseKeywordPrimary() {
        if (cmd_.acceptWord("NULL"))
            return {Expression{Constant{}}};
        if (cmd_.acceptWord("TRUE"))
            return {Expression{Constant{true}}};
        if (cmd_.acceptWord("FALSE"))
            return {Expression{Constant{false}}};
        for (const FunctionName& function : kFunctions) {
            if (!cmd_.isWord(function.word) || !cmd_.isSymbol('(', 1))
                continue;
            cmd_.cursor += 2;
            std::vector<Subtree> operands;
            // The asterisk is accepted for COUNT alone and leaves the operand list empty; every
            // other call needs exactly one argument.
            if (!(function.op == doCOUNT && cmd_.acceptSymbol('*')))
                operands.push_back(parseOr());
            cmd_.expectSymbol(')');
            return node(function.op, std::move(operands));
        }
        cmd_.fail();
    }

    // Accepts a single qualifier: in a.b.c the second dot is left unread.
    Subtree parseColumn() {
        std::string first = cmd_.expectName();
        if (!cmd_.acceptSymbol('.'))
            return {Expression{ColumnRef{"", std::move(first)}}};
        return {Expression{ColumnRef{std::move(first), cmd_.expectName()}}};
    }

    TSQLCommand& cmd_;
    int depth_ = 0;
};

} // namespace

// A new parser per call starts the depth at zero. Tokens after the expression stay in the command
// for the caller to check.
Expression parseExpression(TSQLCommand& command) {
    return ExpressionParser(command).parseOr().expression;
}

} // namespace korvane::engine::sql
