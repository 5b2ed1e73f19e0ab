#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One input of each fuzz target. Errors the code raises on purpose (the engine's, the legacy
// layers', the platform's) are a correct answer and are swallowed; anything else — a crash,
// a sanitizer report, another exception, a hang — is a finding. The libFuzzer targets and
// the regression replay call the same functions.
namespace korvane::fuzz {

// A Data.abs image whose coded pages are given plain: each is checksummed and, when the
// header says the file is encrypted, enciphered under kDatabasePassword before the file is
// opened, checked, scanned and given a row, so that mutations reach the parsers.
void fuzzDatabase(const uint8_t* data, size_t size);
// A legacy container file (plain): its header check value recomputed and its pages marked
// unchecked, then opened, its tables listed and read.
void fuzzLegacy(const uint8_t* data, size_t size);
// SQL text run against a small database of the programs' two tables.
void fuzzSql(const uint8_t* data, size_t size);
// A kv.ini file: every setting read, one written back.
void fuzzSettings(const uint8_t* data, size_t size);

// Runs the entry named by target ("database", "legacy", "sql", "settings"); false when
// there is none of that name.
bool runEntry(const std::string& target, const uint8_t* data, size_t size);

inline constexpr char kDatabasePassword[] = "fuzz";

// The programs' two tables, as every database of the fuzz targets is made.
inline constexpr const char* kSchemaStatements[] = {
    ("create table Passwords (Site varchar(255) not null primary key, UserName varchar(40), Note "
     "varchar(255), URL varchar(255), Password varchar(40), Category varchar(2))"),
    "create table Categories (Label varchar(25), Code varchar(2))",
    "create unique index Code_ndx on Categories (Code)",
};

} // namespace korvane::fuzz
