/*
 * Carries out the mode chosen on the command line against one database file and turns the outcome
 * into an exit status. runShell catches what run throws; run answers help and version without a
 * database, creates a database or changes its password itself, and opens the file before handing
 * the other modes to runOnOpenDatabase. SQL from the command line goes straight to runStatements,
 * while input is first cut by StatementSplitter and run statement by statement. The password and
 * the other settings are put on the database object before it is created or opened.
 */
#include "tools/kvsql/Shell.h"

#include "engine/api/ABSDatabase.h"
#include "engine/api/DatabaseCatalog.h"
#include "engine/api/DatabaseCheck.h"
#include "engine/api/IndexCollation.h"
#include "engine/api/SqlRowValues.h"
#include "engine/sql/Executor.h"
#include "engine/sql/Lexer.h"
#include "engine/sql/StatementParser.h"
#include "platform/os/CodePage.h"
#include "platform/os/Secret.h"
#include "tools/kvsql/PasswordInput.h"
#include "tools/kvsql/ResultPrinter.h"
#include "tools/kvsql/StatementSplitter.h"

#include <optional>
#include <sstream>

namespace korvane::kvsql {

namespace {

using engine::TABSDatabase;

// A type without a case here shows as OTHER in the schema.
const char* typeName(engine::TABSAdvancedFieldType type) {
    using A = engine::TABSAdvancedFieldType;
    switch (type) {
    case A::aftString:
        return "STRING";
    case A::aftSmallint:
        return "SMALLINT";
    case A::aftInteger:
        return "INTEGER";
    case A::aftLargeint:
        return "LARGEINT";
    case A::aftWord:
        return "WORD";
    default:
        return "OTHER";
    }
}

// CHECK stands for whatever is not one of the four types named, so a new constraint type needs its
// own case.
const char* constraintName(engine::TABSConstraintType type) {
    using C = engine::TABSConstraintType;
    switch (type) {
    case C::ctPrimaryKey:
        return "PRIMARY KEY";
    case C::ctUnique:
        return "UNIQUE";
    case C::ctNotNull:
        return "NOT NULL";
    case C::ctForeignKey:
        return "FOREIGN KEY";
    default:
        return "CHECK";
    }
}

// Names inside the definitions go through ansiToUtf8 before printing; the table names from
// GetTablesList are printed as they come. Only strings carry a size, as in "STRING(20)".
void printSchema(TABSDatabase& database, std::ostream& out) {
    std::vector<std::string> tables;
    database.GetTablesList(tables);
    for (const std::string& name : tables) {
        auto table = database.OpenTableData(name);
        const auto& definitions = table->Definitions();
        out << "TABLE " << name << '\n';
        for (const auto& field : definitions.fields) {
            out << "  FIELD " << ansiToUtf8(field.name) << ' ' << typeName(field.advancedType);
            if (field.advancedType == engine::TABSAdvancedFieldType::aftString)
                out << '(' << field.size << ')';
            out << '\n';
        }
        for (const auto& index : definitions.indexes) {
            out << "  INDEX " << ansiToUtf8(index.name) << " (";
            // The separator is empty for the first column, which gives for example "(a, b DESC
            // NOCASE)".
            for (size_t i = 0; i < index.columns.size(); ++i) {
                out << (i ? ", " : "") << ansiToUtf8(index.columns[i].fieldName)
                    << (index.columns[i].descending ? " DESC" : "")
                    << (index.columns[i].caseInsensitive ? " NOCASE" : "");
            }
            // Primary is tested first, so an index that is both primary and unique shows only
            // PRIMARY.
            out << ')' << (index.primary ? " PRIMARY" : index.unique ? " UNIQUE" : "") << '\n';
        }
        for (const auto& constraint : definitions.constraints) {
            out << "  CONSTRAINT " << ansiToUtf8(constraint.name) << ' '
                << constraintName(constraint.type);
            // A NOT NULL constraint names its field in ownerName; the other types list theirs in
            // columns, and the brackets are left out when that list is empty.
            if (constraint.type == engine::TABSConstraintType::ctNotNull)
                out << " (" << ansiToUtf8(constraint.ownerName) << ')';
            else if (!constraint.columns.empty()) {
                out << " (";
                for (size_t i = 0; i < constraint.columns.size(); ++i)
                    out << (i ? ", " : "") << ansiToUtf8(constraint.columns[i].fieldName);
                out << ')';
            }
            out << '\n';
        }
    }
}

void printResult(const engine::sql::SqlResult& result, bool csv, std::ostream& out) {
    ResultPrinter printer(out, csv);
    std::vector<std::string> names;
    names.reserve(result.columns.size());
    for (const auto& column : result.columns)
        names.push_back(column.name);
    // The header is printed even when the result has no rows.
    printer.header(names);
    // Each row is converted and printed before the next is fetched, so one scratch row can serve
    // the whole loop.
    engine::sql::SqlRow scratch;
    for (size_t i = 0; i < result.rows.size(); ++i)
        printer.row(engine::valuesFromSqlRow(result.rows.row(i, scratch)));
}

// Runs the commands of the text one after another, printing each SELECT's rows.
void runStatements(engine::TABSDatabaseCatalog& catalog, const std::string& text, bool csv,
                   std::ostream& out) {
    for (auto& command : engine::sql::tokenize(text, {})) {
        // A command is parsed only after the one before it has run, so a syntax error in the
        // second comes when the first has already taken effect.
        engine::sql::Statement statement = engine::sql::parseStatement(command);
        engine::sql::StatementOutcome outcome = engine::sql::executeStatement(catalog, statement);
        if (outcome.result)
            printResult(*outcome.result, csv, out);
    }
}

// Runs one statement of the input; on an error, says where the statement began, since the
// engine counts lines and columns within the statement.
bool runInputStatement(engine::TABSDatabaseCatalog& catalog, const InputStatement& statement,
                       bool csv, ShellIO& io) {
    try {
        runStatements(catalog, statement.text, csv, io.out);
        io.out.flush();
        return true;
    } catch (const std::exception& error) {
        // Rows printed before the error are pushed out first, so that they appear ahead of the
        // message when both streams share a terminal.
        io.out.flush();
        io.err << error.what() << '\n';
        if (statement.line != 1 || statement.column != 1)
            io.err << "(in the statement that begins at line " << statement.line << ", column "
                   << statement.column << " of the input)\n";
        return false;
    }
}

// Reads statements line by line and runs each as soon as its ";" has been read, so that a long
// script shows its progress and what ran stays committed if the shell is stopped. A script
// stops at its first error; at a prompt the error is shown and the next statement is read.
int runInput(TABSDatabase& database, bool csv, ShellIO& io) {
    engine::TABSDatabaseCatalog catalog(database);
    StatementSplitter splitter;
    std::string line;
    for (;;) {
        // The second prompt shows that text without its closing ";" is still waiting.
        if (io.prompt)
            io.out << (splitter.empty() ? "kvsql> " : "   ...> ") << std::flush;
        if (!std::getline(io.in, line))
            break;
        // getline drops the line feed. The splitter needs it back to end a "--" comment and to
        // count lines.
        splitter.add(line + '\n');
        // One line may complete several statements, or none when its statement goes on.
        while (std::optional<InputStatement> statement = splitter.next()) {
            if (!runInputStatement(catalog, *statement, csv, io) && !io.prompt)
                return 1;
        }
    }
    if (io.prompt)
        io.out << '\n';
    // Holds a last statement without ";", and also text whose quote or comment was left open,
    // which the splitter could not cut.
    std::optional<InputStatement> last = splitter.rest();
    if (last && !runInputStatement(catalog, *last, csv, io) && !io.prompt)
        return 1;
    // At a prompt this is reached even after failed statements, so an interactive session ends
    // with 0.
    return 0;
}

// Expects an open database. The default branch is Run, since run deals with the remaining modes
// before calling this.
int runOnOpenDatabase(const Arguments& args, TABSDatabase& database, ShellIO& io) {
    switch (args.mode) {
    case Arguments::Mode::Check: {
        std::vector<std::string> problems = engine::CheckDatabase(database);
        if (problems.empty()) {
            io.out << "ok\n";
            return 0;
        }
        // Problems are the result of the check and not a failure of the shell, so they go to out;
        // only the status 1 marks them.
        for (const std::string& problem : problems)
            io.out << problem << '\n';
        return 1;
    }
    case Arguments::Mode::Tables: {
        std::vector<std::string> tables;
        database.GetTablesList(tables);
        for (const std::string& table : tables)
            io.out << table << '\n';
        return 0;
    }
    case Arguments::Mode::Schema:
        printSchema(database, io.out);
        return 0;
    case Arguments::Mode::Reindex:
        engine::RebuildTextIndexes(database);
        return 0;
    default: {
        if (!args.sql)
            return runInput(database, args.csv, io);
        engine::TABSDatabaseCatalog catalog(database);
        // The text is not split here, and an error goes up to runShell, which prints it without a
        // starting place.
        runStatements(catalog, *args.sql, args.csv, io.out);
        return 0;
    }
    }
}

int run(const Arguments& args, ShellIO& io) {
    // Help and version return before the password is asked for or a file is touched.
    if (args.mode == Arguments::Mode::Help) {
        io.out << usageText();
        return 0;
    }
    if (args.mode == Arguments::Mode::Version) {
        io.out << tools::versionText("kvsql");
        return 0;
    }
    TABSDatabase database;
    database.SetDatabaseName("kvsql");
    database.SetDatabaseFileName(args.database);
    database.SetSilentMode(true);
    // Asked for here once, for creating as well as opening; when creating, it is the new
    // database's password.
    database.SetPassword(io.password());

    if (args.mode == Arguments::Mode::Create) {
        // Set before CreateDatabase, which makes the file. The other modes do not set a cipher, as
        // parseArguments accepts --cipher only with --create.
        database.SetCryptoAlgorithm(args.cipher);
        database.CreateDatabase();
        return 0;
    }
    if (args.mode == Arguments::Mode::ChangePassword) {
        // Reads the file under the present password first, so that a wrong one is refused
        // with the engine's message before anything is copied.
        database.Open();
        database.Close();
        const SecretString newPassword = io.newPassword();
        // Without one the copy would be written unencrypted: never by accident.
        if (newPassword.empty()) {
            io.err << "No new password given (KORVANE_NEW_PASSWORD, or typed at the prompt): "
                      "refusing to write the database unencrypted\n";
            return 1;
        }
        std::string log = database.ChangePassword(newPassword.view());
        // A log with text in it counts as failure; a line feed is added only if the log does not
        // end in one.
        if (!log.empty()) {
            io.err << log << (log.back() == '\n' ? "" : "\n");
            return 1;
        }
        return 0;
    }
    // The check looks at the file as it is: nothing it opens may write.
    database.SetReadOnly(args.mode == Arguments::Mode::Check);
    // Reindex rebuilds the text indexes itself once the file is open, so a rebuild during Open
    // would do the same work twice.
    database.SetRebuildIndexesOnOpen(args.mode != Arguments::Mode::Reindex);
    database.Open();
    int status = runOnOpenDatabase(args, database, io);
    // Closing comes before the status is returned, so an exception from Close ends in status 1
    // through runShell.
    database.Close();
    return status;
}

} // namespace

// Exceptions from run end here as one message and status 1; errors in statements read from input
// are caught earlier, in runInputStatement, which adds where they began.
int runShell(const Arguments& args, ShellIO& io) {
    try {
        return run(args, io);
    } catch (const std::exception& error) {
        io.err << error.what() << '\n';
        return 1;
    }
}

} // namespace korvane::kvsql
