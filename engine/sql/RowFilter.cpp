/*
 * Parses a filter once, converts its text constants to the encoding of the stored rows, binds its
 * columns and then tests rows against the finished tree.
 */
#include "engine/sql/RowFilter.h"

#include "engine/errors/AnsiText.h"
#include "engine/sql/Parser.h"

namespace korvane::engine::sql {

namespace {

// Rewrites text constants in place throughout the tree, since they are compared with row values in
// the database's code page; column names are left as parsed.
void toCodePage(Expression& expression) {
    if (auto* constant = std::get_if<Constant>(&expression.node)) {
        if (auto* text = std::get_if<std::string>(&constant->value))
            *text = toStoredText(*text);
    } else if (auto* operation = std::get_if<Operation>(&expression.node)) {
        for (Expression& operand : operation->operands)
            toCodePage(operand);
    }
}

} // namespace

RowFilter::RowFilter(const std::string& text, const std::vector<SqlColumn>& columns,
                     bool caseInsensitive, bool partialCompare)
    : condition_(parseFilter(text, partialCompare)) {
    // The single table has neither name nor alias here. Its columns must be in the scope before
    // the condition is bound.
    scope_.add("", "", columns);
    evaluator_ = std::make_unique<Evaluator>(scope_, caseInsensitive);
    if (condition_) {
        toCodePage(*condition_);
        evaluator_->bind(*condition_, Evaluator::MissingColumn::SearchCondition);
    }
}

bool RowFilter::matches(const SqlRow& row) const {
    return !condition_ || evaluator_->isTrue(*condition_, row);
}

} // namespace korvane::engine::sql
