#include "engine/sql/DdlParser.h"

#include "engine/sql/SqlError.h"
#include "platform/os/Collation.h"

#include <limits>
#include <string_view>
#include <utility>

namespace korvane::engine::sql {

namespace {

// At the end of the text there is no token to quote, so the error gives the end position of the
// command instead.
[[noreturn]] void failObjectType(const TSQLCommand& cmd) {
    const TToken* token = cmd.peek();
    if (!token)
        throwUnexpectedEnd(cmd.endLine, cmd.endColumn);
    throwObjectTypeExpected(token->text, token->line, token->column);
}

struct TypeName {
    const char* name;
    ColumnType type;
};

// Several spellings share one type, so the spelling is lost after parsing: INT and INTEGER both
// become Integer. The order does not matter, as no name appears twice.
constexpr TypeName kTypeNames[] = {
    {"CHAR", ColumnType::String},       {"VARCHAR", ColumnType::String},
    {"STRING", ColumnType::String},     {"SMALLINT", ColumnType::SmallInt},
    {"INTEGER", ColumnType::Integer},   {"INT", ColumnType::Integer},
    {"LARGEINT", ColumnType::LargeInt}, {"BIGINT", ColumnType::LargeInt},
    {"AUTOINC", ColumnType::AutoInc},   {"FLOAT", ColumnType::Double},
    {"REAL", ColumnType::Double},       {"DOUBLE", ColumnType::Double},
    {"BOOLEAN", ColumnType::Boolean},   {"LOGICAL", ColumnType::Boolean},
    {"DATE", ColumnType::Date},         {"TIME", ColumnType::Time},
    {"DATETIME", ColumnType::DateTime}, {"TIMESTAMP", ColumnType::DateTime},
    {"MEMO", ColumnType::Memo},         {"BLOB", ColumnType::Blob},
};

// Type names may be reserved words (INTEGER) or plain words (STRING).
ColumnType parseType(TSQLCommand& cmd) {
    const TToken* token = cmd.peek();
    if (token && (token->type == tktReservedWord || token->type == tktString)) {
        for (const TypeName& typeName : kTypeNames) {
            if (compareTextIgnoringAsciiCase(token->text, typeName.name) != 0)
                continue;
            ++cmd.cursor;
            // Compared as a string_view because == on the bare char pointer would compare
            // addresses. PRECISION is optional, so the result of acceptWord is ignored.
            if (std::string_view(typeName.name) == "DOUBLE")
                cmd.acceptWord("PRECISION");
            return typeName.type;
        }
    }
    cmd.fail();
}

int parseSize(TSQLCommand& cmd) {
    const TToken* token = cmd.peek();
    if (!token || token->type != tktInt ||
        std::get<int64_t>(token->value) > std::numeric_limits<int32_t>::max())
        cmd.fail();
    ++cmd.cursor;
    return static_cast<int>(std::get<int64_t>(token->value));
}

std::vector<std::string> parseNameList(TSQLCommand& cmd) {
    std::vector<std::string> names;
    cmd.expectSymbol('(');
    // Reads a name before looking for a comma, so an empty list and a trailing comma both fail.
    do
        names.push_back(cmd.expectName());
    while (cmd.acceptSymbol(','));
    cmd.expectSymbol(')');
    return names;
}

// Reads PRIMARY KEY. A table has one primary key, declared at a column or as an element.
bool acceptPrimaryKey(TSQLCommand& cmd, const std::vector<std::string>& primaryKey) {
    // Looks without moving the cursor, so on false the caller can try the same word as something
    // else.
    if (!cmd.isWord("PRIMARY"))
        return false;
    // A key that already has columns means an earlier declaration, so a second PRIMARY KEY fails
    // whether it stands at a column or as an element.
    if (!primaryKey.empty())
        cmd.fail();
    ++cmd.cursor;
    cmd.expectWord("KEY");
    return true;
}

// A column and its constraints. PRIMARY KEY is read only where primaryKey is given (CREATE
// TABLE); ALTER TABLE cannot add a key column.
ColumnDefinition parseColumnDefinition(TSQLCommand& cmd, std::vector<std::string>* primaryKey) {
    ColumnDefinition column;
    column.name = cmd.expectName();
    column.type = parseType(cmd);
    // A size is read for string types only; after another type the bracket stays unread for the
    // caller.
    if (column.type == ColumnType::String && cmd.acceptSymbol('(')) {
        column.size = parseSize(cmd);
        cmd.expectSymbol(')');
    }
    // Takes constraints in any order and stops at the first word that is none, usually a comma or
    // the closing bracket. A plain NULL is read without effect, so it does not undo an earlier NOT
    // NULL.
    for (;;) {
        if (cmd.acceptWord("NOT")) {
            cmd.expectWord("NULL");
            column.notNull = true;
        } else if (cmd.acceptWord("NULL")) {
        } else if (cmd.acceptWord("UNIQUE")) {
            column.unique = true;
        } else if (primaryKey && acceptPrimaryKey(cmd, *primaryKey)) {
            *primaryKey = {column.name};
        } else {
            return column;
        }
    }
}

TABSSQLCreateTable parseCreateTable(TSQLCommand& cmd) {
    TABSSQLCreateTable table;
    table.tableName = cmd.expectName();
    cmd.expectSymbol('(');
    do {
        // Tested before the column form, since PRIMARY at the start of an element opens the
        // table's key. For A INTEGER, B INTEGER, PRIMARY KEY (A, B) this gives two columns and the
        // key A, B.
        if (acceptPrimaryKey(cmd, table.primaryKey))
            table.primaryKey = parseNameList(cmd);
        else
            table.columns.push_back(parseColumnDefinition(cmd, &table.primaryKey));
    } while (cmd.acceptSymbol(','));
    cmd.expectSymbol(')');
    return table;
}

TABSSQLCreateIndex parseCreateIndex(TSQLCommand& cmd, bool unique) {
    TABSSQLCreateIndex index;
    index.unique = unique;
    index.indexName = cmd.expectName();
    cmd.expectWord("ON");
    index.tableName = cmd.expectName();
    cmd.expectSymbol('(');
    do {
        // Created anew for each column, so DESC applies to its own column: (A DESC, B) sorts B
        // ascending. ASC is read and dropped because it is the default.
        IndexColumn column;
        column.name = cmd.expectName();
        if (cmd.acceptWord("DESC"))
            column.descending = true;
        else
            cmd.acceptWord("ASC");
        index.columns.push_back(std::move(column));
    } while (cmd.acceptSymbol(','));
    cmd.expectSymbol(')');
    return index;
}

} // namespace

Statement parseCreate(TSQLCommand& cmd) {
    cmd.expectWord("CREATE");
    // After UNIQUE just an index can follow, so a missing INDEX fails here and not as an unknown
    // object type.
    if (cmd.acceptWord("UNIQUE")) {
        cmd.expectWord("INDEX");
        return parseCreateIndex(cmd, true);
    }
    if (cmd.acceptWord("INDEX"))
        return parseCreateIndex(cmd, false);
    if (cmd.acceptWord("TABLE"))
        return parseCreateTable(cmd);
    failObjectType(cmd);
}

Statement parseDrop(TSQLCommand& cmd) {
    cmd.expectWord("DROP");
    if (cmd.acceptWord("TABLE"))
        return TABSSQLDropTable{cmd.expectName()};
    if (!cmd.acceptWord("INDEX"))
        failObjectType(cmd);
    TABSSQLDropIndex drop;
    // The role of the first name is known only after the next token: a dot makes it the table,
    // otherwise it is the index and ON must follow.
    std::string first = cmd.expectName();
    if (cmd.acceptSymbol('.')) {
        drop.tableName = std::move(first);
        drop.indexName = cmd.expectName();
    } else {
        drop.indexName = std::move(first);
        cmd.expectWord("ON");
        drop.tableName = cmd.expectName();
    }
    return drop;
}

Statement parseAlter(TSQLCommand& cmd) {
    cmd.expectWord("ALTER");
    if (!cmd.acceptWord("TABLE"))
        failObjectType(cmd);
    TABSSQLAlterTable alter;
    alter.tableName = cmd.expectName();
    // Each action needs its own ADD or DROP: ADD A INTEGER, DROP B gives two actions, kept in
    // written order.
    do {
        TABSSQLAlterTable::Action action;
        if (cmd.acceptWord("ADD")) {
            cmd.acceptWord("COLUMN");
            action.kind = TABSSQLAlterTable::AddColumn;
            // The null pointer keeps PRIMARY KEY from being read as a constraint.
            action.column = parseColumnDefinition(cmd, nullptr);
        } else {
            cmd.expectWord("DROP");
            cmd.acceptWord("COLUMN");
            action.kind = TABSSQLAlterTable::DropColumn;
            // Just the name is filled in; the other fields of the column keep their defaults.
            action.column.name = cmd.expectName();
        }
        alter.actions.push_back(std::move(action));
    } while (cmd.acceptSymbol(','));
    return alter;
}

Statement parseRename(TSQLCommand& cmd) {
    cmd.expectWord("RENAME");
    // TABLE may be left out, so whether it was there is not checked.
    cmd.acceptWord("TABLE");
    TABSSQLRenameTable rename;
    rename.tableName = cmd.expectName();
    cmd.expectWord("TO");
    rename.newName = cmd.expectName();
    return rename;
}

Statement parseTruncate(TSQLCommand& cmd) {
    cmd.expectWord("TRUNCATE");
    cmd.acceptWord("TABLE");
    return TABSSQLTruncateTable{cmd.expectName()};
}

} // namespace korvane::engine::sql
