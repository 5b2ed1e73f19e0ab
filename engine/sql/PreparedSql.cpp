/*
 * Parses an SQL text once and runs it many times by keeping parameter positions instead of values
 * in the parsed statements. The constructor tokenises with a substitute list whose values are the
 * indexes 0, 1, 2 and so on. A run looks up the current value for each name, copies each
 * statement, replaces the indexes in the copy with those values and executes it. The stored
 * statements stay as they were parsed.
 */
#include "engine/sql/PreparedSql.h"

#include "engine/sql/Lexer.h"
#include "engine/sql/SqlError.h"
#include "engine/sql/StatementParser.h"
#include "platform/os/Collation.h"

#include <optional>

namespace korvane::engine::sql {

namespace {

// While preparing, each marker is bound to its position in the parameter list instead of a
// value; a run puts the value of that parameter in its place.
class Binder {
public:
    // Looks up every name given when preparing, even one no marker uses, so a list lacking one of
    // them raises before the first statement runs. Only pointers into params are kept, so params
    // must outlive the binder.
    Binder(const std::vector<std::string>& names, const ParamList& params) {
        values_.reserve(names.size());
        for (const std::string& name : names)
            values_.push_back(&valueOf(name, params));
    }

    void bind(Statement& statement) const {
        // Overload resolution picks the bindStatement. A new statement type that holds expressions
        // needs its own overload, or it falls to the empty template and its parameters keep their
        // indexes.
        std::visit([this](auto& node) { bindStatement(node); }, statement);
    }

private:
    static const Value& valueOf(const std::string& name, const ParamList& params) {
        for (const Param& param : params)
            if (compareTextIgnoringAsciiCase(param.name, name) == 0)
                return param.value;
        throwParameterNotFound(name);
    }

    void bind(Expression& expression) const {
        if (auto* parameter = std::get_if<ParameterRef>(&expression.node)) {
            // The node holds an index before this line and a value after it, so a tree can be
            // bound only once.
            parameter->value = *values_[static_cast<size_t>(std::get<int64_t>(parameter->value))];
        } else if (auto* operation = std::get_if<Operation>(&expression.node)) {
            for (Expression& operand : operation->operands)
                bind(operand);
        }
    }
    void bind(std::optional<Expression>& expression) const {
        if (expression)
            bind(*expression);
    }

    void bindStatement(TABSSQLSelect& select) const {
        for (TABSSelectListItem& item : select.selectList)
            bind(item.expression);
        bind(select.where);
    }
    void bindStatement(TABSSQLUpdate& update) const {
        for (Assignment& assignment : update.assignments)
            bind(assignment.value);
        bind(update.where);
    }
    void bindStatement(TABSSQLInsert& insert) const {
        for (Expression& value : insert.values)
            bind(value);
    }
    void bindStatement(TABSSQLDelete& remove) const { bind(remove.where); }
    // The structural statements hold no expressions.
    template <typename Other> void bindStatement(Other&) const {}

    std::vector<const Value*> values_;
};

} // namespace

PreparedSql::PreparedSql(const std::string& text, const ParamList& params) {
    ParamList slots;
    for (size_t i = 0; i < params.size(); ++i) {
        parameterNames_.push_back(params[i].name);
        // With parameters A and B, the marker ":B" and the second "?" both receive the value 1.
        slots.push_back({params[i].name, static_cast<int64_t>(i)});
    }
    std::vector<TSQLCommand> commands = tokenize(text, slots);
    if (commands.empty())
        throwBlankCommand();
    for (TSQLCommand& command : commands)
        statements_.push_back(parseStatement(command));
}

StatementOutcome PreparedSql::run(SqlCatalog& catalog, const ParamList& params,
                                  const ExecutorOptions& options) const {
    Binder binder(parameterNames_, params);
    StatementOutcome total;
    for (const Statement& prepared : statements_) {
        // Binding overwrites the indexes, so it works on a copy and leaves the prepared statement
        // fit for the next run.
        Statement statement = prepared;
        binder.bind(statement);
        StatementOutcome outcome = executeStatement(catalog, statement, options);
        // Row counts add up over the commands, while the result is replaced each time and ends as
        // that of the last command.
        total.rowsAffected += outcome.rowsAffected;
        total.result = std::move(outcome.result);
    }
    return total;
}

} // namespace korvane::engine::sql
