/*
 * Takes SQL statements from text to effect on a catalog: the text is tokenised, each command is
 * parsed, and the parsed statement is dispatched by its type either to a row routine (select,
 * update, insert, delete) or straight to a catalog call. Ahead of a row routine, the strings in
 * the statement's expressions are rewritten in place, so dispatching needs a statement it may
 * modify. That conversion must happen once per statement, since the result is no longer UTF-8.
 */
#include "engine/sql/Executor.h"

#include "engine/errors/AnsiText.h"
#include "engine/sql/Lexer.h"
#include "engine/sql/SqlError.h"
#include "engine/sql/StatementParser.h"

namespace korvane::engine::sql {

namespace {

// Stored text is in the code page; literals and parameters arrive as UTF-8. Converting them
// once here lets every comparison work on the stored bytes.
void toCodePage(Value& value) {
    if (auto* text = std::get_if<std::string>(&value))
        *text = toStoredText(*text);
}

// Walks the tree and converts the strings of constants and parameters at its leaves. Column
// references match neither branch, so their names stay as written.
void toCodePage(Expression& expression) {
    std::visit(
        [](auto& node) {
            using Node = std::decay_t<decltype(node)>;
            if constexpr (std::is_same_v<Node, Constant> || std::is_same_v<Node, ParameterRef>)
                toCodePage(node.value);
            else if constexpr (std::is_same_v<Node, Operation>)
                for (Expression& operand : node.operands)
                    toCodePage(operand);
        },
        expression.node);
}

void toCodePage(std::optional<Expression>& expression) {
    if (expression)
        toCodePage(*expression);
}

// Visitor over the statement variant. There is no catch-all overload, so a statement type added to
// the variant does not compile until it is handled here.
struct Dispatch {
    SqlCatalog& catalog;
    const ExecutorOptions& options;

    StatementOutcome operator()(TABSSQLSelect& select) {
        for (TABSSelectListItem& item : select.selectList)
            toCodePage(item.expression);
        toCodePage(select.where);
        return {executeSelect(catalog, select), 0};
    }
    StatementOutcome operator()(TABSSQLUpdate& update) {
        for (Assignment& assignment : update.assignments)
            toCodePage(assignment.value);
        toCodePage(update.where);
        return {std::nullopt, executeUpdate(catalog, update, options)};
    }
    StatementOutcome operator()(TABSSQLInsert& insert) {
        for (Expression& value : insert.values)
            toCodePage(value);
        return {std::nullopt, executeInsert(catalog, insert)};
    }
    StatementOutcome operator()(TABSSQLDelete& remove) {
        toCodePage(remove.where);
        return {std::nullopt, executeDelete(catalog, remove, options)};
    }
    StatementOutcome operator()(TABSSQLCreateTable& statement) {
        catalog.createTable(statement);
        return {};
    }
    StatementOutcome operator()(TABSSQLCreateIndex& statement) {
        catalog.createIndex(statement);
        return {};
    }
    StatementOutcome operator()(TABSSQLAlterTable& statement) {
        catalog.alterTable(statement);
        return {};
    }
    StatementOutcome operator()(TABSSQLDropTable& statement) {
        catalog.dropTable(statement);
        return {};
    }
    StatementOutcome operator()(TABSSQLDropIndex& statement) {
        catalog.dropIndex(statement);
        return {};
    }
    StatementOutcome operator()(TABSSQLRenameTable& statement) {
        catalog.renameTable(statement);
        return {};
    }
    StatementOutcome operator()(TABSSQLTruncateTable& statement) {
        catalog.truncateTable(statement);
        return {};
    }
    StatementOutcome operator()(TABSSQLTransaction& statement) {
        catalog.transaction(statement.kind);
        return {};
    }
};

} // namespace

StatementOutcome executeStatement(SqlCatalog& catalog, const Statement& statement,
                                  const ExecutorOptions& options) {
    // The conversion changes strings in place, so it works on a copy. The caller's statement stays
    // in UTF-8 and can be executed again without being converted twice.
    Statement copy = statement;
    return std::visit(Dispatch{catalog, options}, copy);
}

StatementOutcome runSql(SqlCatalog& catalog, const std::string& text, const ParamList& params,
                        const ExecutorOptions& options) {
    // The whole text is tokenised before anything runs, whereas a parse error in a later command
    // is raised after the earlier commands have run.
    std::vector<TSQLCommand> commands = tokenize(text, params);
    if (commands.empty())
        throwBlankCommand();
    StatementOutcome total;
    for (TSQLCommand& command : commands) {
        Statement statement = parseStatement(command);
        StatementOutcome outcome = std::visit(Dispatch{catalog, options}, statement);
        total.rowsAffected += outcome.rowsAffected;
        // Replaced even by an empty result: a SELECT followed by a DELETE of 2 rows returns no
        // result and a count of 2.
        total.result = std::move(outcome.result);
    }
    return total;
}

} // namespace korvane::engine::sql
