/*
 * Turns SQL text into statement trees, and filter text into a single condition, both by way of
 * tokenize(). parseSql hands every command to parseStatement in order. parseFilter hands its one
 * command to parseExpression and, if asked, walks the finished tree to mark prefix matches.
 */
#include "engine/sql/Parser.h"

#include "engine/sql/ExpressionParser.h"
#include "engine/sql/Lexer.h"
#include "engine/sql/SqlError.h"
#include "engine/sql/StatementParser.h"

namespace korvane::engine::sql {

namespace {

Constant* prefixCandidate(Expression& expression) {
    auto* constant = std::get_if<Constant>(&expression.node);
    if (!constant)
        return nullptr;
    const auto* text = std::get_if<std::string>(&constant->value);
    // The empty text is ruled out first, because back() is undefined on it.
    return text && !text->empty() && text->back() == '*' ? constant : nullptr;
}

// Marks string constants ending in "*" that are compared with a column as prefix matches.
void markPrefixMatches(Expression& expression) {
    auto* operation = std::get_if<Operation>(&expression.node);
    if (!operation)
        return;
    if (isComparison(operation->op) && operation->operands.size() == 2) {
        Expression& left = operation->operands[0];
        Expression& right = operation->operands[1];
        Constant* constant = nullptr;
        if (std::holds_alternative<ColumnRef>(left.node))
            constant = prefixCandidate(right);
        else if (std::holds_alternative<ColumnRef>(right.node))
            constant = prefixCandidate(left);
        if (constant) {
            // The star goes and the flag takes its place: Name = 'Sm*' is left holding 'Sm' with
            // prefixMatch set.
            std::get<std::string>(constant->value).pop_back();
            constant->prefixMatch = true;
        }
        // Operands of a comparison are not searched further; the walk goes down only through other
        // operations.
        return;
    }
    for (Expression& operand : operation->operands)
        markPrefixMatches(operand);
}

} // namespace

std::vector<Statement> parseSql(const std::string& text, const ParamList& params) {
    std::vector<TSQLCommand> commands = tokenize(text, params);
    if (commands.empty())
        throwBlankCommand();
    std::vector<Statement> statements;
    statements.reserve(commands.size());
    for (TSQLCommand& command : commands)
        statements.push_back(parseStatement(command));
    return statements;
}

std::optional<Expression> parseFilter(const std::string& text, bool partialCompare) {
    // With an empty parameter list, a ":Name" or "?" in a filter raises the missing-parameter
    // error.
    std::vector<TSQLCommand> commands = tokenize(text, {});
    if (commands.empty())
        return std::nullopt;
    // A filter is a single condition; a second command means a stray ";".
    if (commands.size() > 1)
        commands[1].fail();
    TSQLCommand& command = commands[0];
    Expression condition = parseExpression(command);
    // Tokens left over after the condition are an error, not silently dropped.
    if (!command.atEnd())
        command.fail();
    if (partialCompare)
        markPrefixMatches(condition);
    return condition;
}

} // namespace korvane::engine::sql
