/*
 * Turns a tokenised SQL command into one Statement by recursive descent. parseStatement hands the
 * command to dispatch, which picks a parser by the leading token; that parser consumes tokens
 * through the cursor in TSQLCommand, which all of them share. Expressions and the CREATE, DROP,
 * ALTER, RENAME and TRUNCATE statements are delegated to parsers declared elsewhere. Names are
 * only collected here, not checked against real tables or columns.
 */
#include "engine/sql/StatementParser.h"

#include "engine/sql/DdlParser.h"
#include "engine/sql/ExpressionParser.h"

#include <cstdint>
#include <utility>

namespace korvane::engine::sql {

namespace {

TABSSelectListItem parseSelectItem(TSQLCommand& cmd) {
    TABSSelectListItem item;
    if (cmd.acceptSymbol('*')) {
        item.allFields = true;
        return item;
    }
    // Looks two tokens ahead before consuming anything, so that "t.*" is told apart from a column
    // such as "t.c", which must reach parseExpression whole.
    if (cmd.isName() && cmd.isSymbol('.', 1) && cmd.isSymbol('*', 2)) {
        item.tableName = cmd.expectName();
        // expectName took the qualifier; this steps over the "." and "*" already matched above.
        cmd.cursor += 2;
        item.allFields = true;
        return item;
    }
    item.expression = parseExpression(cmd);
    // A lone column also has its names copied out of the expression, while something like a + 1
    // leaves fieldName empty and sets isExpression.
    if (const auto* column = std::get_if<ColumnRef>(&item.expression.node)) {
        item.tableName = column->qualifier;
        item.fieldName = column->column;
    } else {
        item.isExpression = true;
    }
    // AS is optional, but once written a name must follow. Without it, a name right after the item
    // is the pseudonym, which relies on isName rejecting the FROM that ends the list.
    if (cmd.acceptWord("AS") || cmd.isName())
        item.pseudonym = cmd.expectName();
    return item;
}

TableReference parseTableReference(TSQLCommand& cmd) {
    TableReference reference;
    reference.tableName = cmd.expectName();
    if (cmd.acceptWord("AS") || cmd.isName())
        reference.alias = cmd.expectName();
    return reference;
}

TABSSortSpecification parseSortSpecification(TSQLCommand& cmd) {
    TABSSortSpecification sortItem;
    const TToken* token = cmd.peek();
    if (token && token->type == tktInt) {
        // Column numbers start at 1; anything else cannot name a column.
        int64_t number = std::get<int64_t>(token->value);
        // Checked before the cast, which could otherwise change the value, and before the cursor
        // moves past the number.
        if (number < 1 || number > INT32_MAX)
            cmd.fail();
        ++cmd.cursor;
        sortItem.columnNumber = static_cast<int>(number);
    } else {
        sortItem.columnName = cmd.expectName();
        // Only a following dot shows that the first name was a qualifier. For "t.c", "t" is first
        // read as the column, then moved to tableName, and "c" takes its place.
        if (cmd.acceptSymbol('.')) {
            sortItem.tableName = std::move(sortItem.columnName);
            sortItem.columnName = cmd.expectName();
        }
    }
    // Ascending is the default, so ASC is consumed without recording anything.
    if (cmd.acceptWord("DESC"))
        sortItem.descending = true;
    else
        cmd.acceptWord("ASC");
    return sortItem;
}

// Opening parentheses are counted and the same number must close after ORDER BY. "((SELECT a FROM
// t))" counts two and expects two; in "(SELECT a FROM t) ORDER BY a" the ORDER is left over and
// parseStatement rejects it.
TABSSQLSelect parseSelect(TSQLCommand& cmd) {
    std::size_t parentheses = 0;
    while (cmd.acceptSymbol('('))
        ++parentheses;
    TABSSQLSelect select;
    cmd.expectWord("SELECT");
    do
        select.selectList.push_back(parseSelectItem(cmd));
    while (cmd.acceptSymbol(','));
    cmd.expectWord("FROM");
    do
        select.from.push_back(parseTableReference(cmd));
    while (cmd.acceptSymbol(','));
    if (cmd.acceptWord("WHERE"))
        select.where = parseExpression(cmd);
    if (cmd.acceptWord("ORDER")) {
        cmd.expectWord("BY");
        do
            select.orderBy.push_back(parseSortSpecification(cmd));
        while (cmd.acceptSymbol(','));
    }
    for (; parentheses > 0; --parentheses)
        cmd.expectSymbol(')');
    return select;
}

TABSSQLUpdate parseUpdate(TSQLCommand& cmd) {
    TABSSQLUpdate update;
    cmd.expectWord("UPDATE");
    update.tableName = cmd.expectName();
    cmd.expectWord("SET");
    do {
        Assignment assignment;
        // The column and its "=" are consumed first, so parseExpression starts at the right-hand
        // side.
        assignment.column = cmd.expectName();
        cmd.expectSymbol('=');
        assignment.value = parseExpression(cmd);
        update.assignments.push_back(std::move(assignment));
    } while (cmd.acceptSymbol(','));
    if (cmd.acceptWord("WHERE"))
        update.where = parseExpression(cmd);
    return update;
}

TABSSQLInsert parseInsert(TSQLCommand& cmd) {
    TABSSQLInsert insert;
    cmd.expectWord("INSERT");
    cmd.expectWord("INTO");
    insert.tableName = cmd.expectName();
    // Once the parenthesis is open at least one column is required, so an empty columns list can
    // only mean that none was written. The number of values is not compared with it here.
    if (cmd.acceptSymbol('(')) {
        do
            insert.columns.push_back(cmd.expectName());
        while (cmd.acceptSymbol(','));
        cmd.expectSymbol(')');
    }
    cmd.expectWord("VALUES");
    cmd.expectSymbol('(');
    do
        insert.values.push_back(parseExpression(cmd));
    while (cmd.acceptSymbol(','));
    cmd.expectSymbol(')');
    return insert;
}

TABSSQLDelete parseDelete(TSQLCommand& cmd) {
    TABSSQLDelete remove;
    cmd.expectWord("DELETE");
    cmd.expectWord("FROM");
    remove.tableName = cmd.expectName();
    // Without WHERE the optional stays unset, which is how a delete with no condition is
    // represented.
    if (cmd.acceptWord("WHERE"))
        remove.where = parseExpression(cmd);
    return remove;
}

TABSSQLTransaction parseTransaction(TSQLCommand& cmd) {
    if (cmd.acceptWord("START")) {
        cmd.expectWord("TRANSACTION");
        return {TABSSQLTransaction::Start};
    }
    // Anything but COMMIT is provisionally taken as a rollback, and the expectWord below then
    // confirms and consumes the word. COMMIT has already been consumed by acceptWord.
    TABSSQLTransaction::Kind kind =
        cmd.acceptWord("COMMIT") ? TABSSQLTransaction::Commit : TABSSQLTransaction::Rollback;
    if (kind == TABSSQLTransaction::Rollback)
        cmd.expectWord("ROLLBACK");
    cmd.acceptWord("WORK");
    return {kind};
}

// Only peeks at the leading token; the chosen parser consumes it again itself. An opening
// parenthesis can only begin a SELECT.
Statement dispatch(TSQLCommand& cmd) {
    if (cmd.isWord("SELECT") || cmd.isSymbol('('))
        return parseSelect(cmd);
    if (cmd.isWord("UPDATE"))
        return parseUpdate(cmd);
    if (cmd.isWord("INSERT"))
        return parseInsert(cmd);
    if (cmd.isWord("DELETE"))
        return parseDelete(cmd);
    if (cmd.isWord("CREATE"))
        return parseCreate(cmd);
    if (cmd.isWord("DROP"))
        return parseDrop(cmd);
    if (cmd.isWord("ALTER"))
        return parseAlter(cmd);
    if (cmd.isWord("RENAME"))
        return parseRename(cmd);
    if (cmd.isWord("TRUNCATE"))
        return parseTruncate(cmd);
    if (cmd.isWord("START") || cmd.isWord("COMMIT") || cmd.isWord("ROLLBACK"))
        return parseTransaction(cmd);
    // No statement begins this way. There is no value to return, so fail must not come back.
    cmd.fail();
}

} // namespace

Statement parseStatement(TSQLCommand& command) {
    Statement statement = dispatch(command);
    // The parsers stop at the first token they cannot use, so leftovers are caught here: "DELETE
    // FROM t x" parses up to t and then fails on x.
    if (!command.atEnd())
        command.fail();
    return statement;
}

} // namespace korvane::engine::sql
