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

#include <iterator>
#include <sstream>

namespace korvane::kvsql {

namespace {

using engine::TABSDatabase;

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
            for (size_t i = 0; i < index.columns.size(); ++i) {
                out << (i ? ", " : "") << ansiToUtf8(index.columns[i].fieldName)
                    << (index.columns[i].descending ? " DESC" : "")
                    << (index.columns[i].caseInsensitive ? " NOCASE" : "");
            }
            out << ')' << (index.primary ? " PRIMARY" : index.unique ? " UNIQUE" : "") << '\n';
        }
        for (const auto& constraint : definitions.constraints) {
            out << "  CONSTRAINT " << ansiToUtf8(constraint.name) << ' '
                << constraintName(constraint.type);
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
    for (const auto& column : result.columns)
        names.push_back(column.name);
    printer.header(names);
    for (const auto& row : result.rows)
        printer.row(engine::valuesFromSqlRow(row));
}

// Runs the commands of the text one after another, printing each SELECT's rows.
void runStatements(TABSDatabase& database, const std::string& text, bool csv, std::ostream& out) {
    engine::TABSDatabaseCatalog catalog(database);
    std::vector<engine::sql::TSQLCommand> commands = engine::sql::tokenize(text, {});
    if (commands.empty())
        return;
    for (auto& command : commands) {
        engine::sql::Statement statement = engine::sql::parseStatement(command);
        engine::sql::StatementOutcome outcome = engine::sql::executeStatement(catalog, statement);
        if (outcome.result)
            printResult(*outcome.result, csv, out);
    }
}

int runOnOpenDatabase(const Arguments& args, TABSDatabase& database, ShellIO& io) {
    switch (args.mode) {
    case Arguments::Mode::Check: {
        std::vector<std::string> problems = engine::CheckDatabase(database);
        if (problems.empty()) {
            io.out << "ok\n";
            return 0;
        }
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
        std::string text = args.sql ? *args.sql
                                    : std::string(std::istreambuf_iterator<char>(io.in),
                                                  std::istreambuf_iterator<char>());
        runStatements(database, text, args.csv, io.out);
        return 0;
    }
    }
}

int run(const Arguments& args, ShellIO& io) {
    if (args.mode == Arguments::Mode::Help) {
        io.out << usageText();
        return 0;
    }
    TABSDatabase database;
    database.SetDatabaseName("kvsql");
    database.SetDatabaseFileName(args.database);
    database.SetSilentMode(true);
    std::string password = io.password();
    database.SetPassword(password);
    wipeSecret(password);

    if (args.mode == Arguments::Mode::Create) {
        database.SetCryptoAlgorithm(args.cipher);
        database.CreateDatabase();
        return 0;
    }
    if (args.mode == Arguments::Mode::ChangePassword) {
        // Reads the file under the present password first, so that a wrong one is refused
        // with the engine's message before anything is copied.
        database.Open();
        database.Close();
        std::string newPassword = io.newPassword();
        // Without one the copy would be written unencrypted: never by accident.
        if (newPassword.empty()) {
            io.err << "No new password given (KORVANE_NEW_PASSWORD, or typed at the prompt): "
                      "refusing to write the database unencrypted\n";
            return 1;
        }
        std::string log = database.ChangePassword(newPassword);
        wipeSecret(newPassword);
        if (!log.empty()) {
            io.err << log << (log.back() == '\n' ? "" : "\n");
            return 1;
        }
        return 0;
    }
    database.Open();
    int status = runOnOpenDatabase(args, database, io);
    database.Close();
    return status;
}

} // namespace

int runShell(const Arguments& args, ShellIO& io) {
    try {
        return run(args, io);
    } catch (const std::exception& error) {
        io.err << error.what() << '\n';
        return 1;
    }
}

} // namespace korvane::kvsql
