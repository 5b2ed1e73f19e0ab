/*
 * Keeps the native errors in one list and builds from it the lookup table, the named code
 * constants and the checks on both. The list is expanded twice, first into table rows and then
 * into constants, so a code, its name and its text are written in one place. Raising fills the
 * printf pattern through formatText and ends in a thrown EABSException. A raise that names its
 * code as a template argument takes its text from the table and has its argument count checked by
 * the build; a raise that is handed a pattern has no such check.
 */
#pragma once

#include "engine/errors/ABSException.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace korvane::engine {

// One native error: the five-digit code a report shows, the name the code goes by in our
// code, and the text it is raised with (a printf pattern). A code raised in more than one
// situation carries the text of its general one; the others give their own at the raise.
struct NativeError {
    // Unique in the table: withCode searches by it and stops at the first match.
    uint32_t code;
    // Made from the identifier in the list, so it is spelled exactly as the constant in namespace
    // nativeError.
    std::string_view name;
    // A null-terminated string rather than a string_view, because formatText hands it to snprintf
    // as the pattern.
    const char* message;
};

// Every native error the engine raises, in code order: X(code, name, text).
#define KORVANE_NATIVE_ERRORS(X)                                                                   \
    X(10028, TableNotFound, "Table not found, table name = %s")                                    \
    X(10328, CannotCompareFields, "Cannot compare values for fields: %s, %s. Error: %s")           \
    X(10470, InvalidFileFormat, "Invalid file format. Found signature: '%s', expected: '%s'")      \
    X(10471, InvalidPageNo, "Invalid PageNo = %d")                                                 \
    X(20022, IndexExists, "Cannot create index '%s'. Index already exists")                        \
    X(20046, InvalidIndexName, "Invalid index name '%s'")                                          \
    X(20047, NoIndexField, "Cannot find index field '%s'")                                         \
    X(20050, IndexFieldNotFound, "Cannot find index field '%s'")                                   \
    X(20090, PageUsedByOtherSession, "Page is used by other session")                              \
    X(20128, NoFieldsSpecified, "Error creating table - no fields were specified")                 \
    X(20141, PageFull, "Cannot add record to page. Page is full")                                  \
    X(20153, InvalidPageType,                                                                      \
      "Invalid page type. Possible data corruption. Expecting type %d, but found %d")              \
    X(20154, DataCorruption, "Possible data corruption. Page No: %d (%s)")                         \
    X(20160, InvalidFieldNo, "Invalid field number - FieldNo = %d, FieldCount = %d")               \
    X(20161, RecNoTooLarge, "Cannot set RecNo greater than RecordCount")                           \
    X(20162, RecordNotFound, "Record not found. PageNo=%d, PageRecordCount=%d")                    \
    X(20163, BlobNotSupported, "BLOB field '%s' is not supported by this engine")                  \
    X(20164, IndexPageNo, "Invalid page number %d in temporary store")                             \
    X(20165, IndexPosition, "Index error: invalid position")                                       \
    X(20166, IndexEntryNotFound, "Index error: cannot delete entry. Entry not found")              \
    X(20167, IndexKeyTooLarge, "Index key is too large to fit in current database page")           \
    X(20170, IndexRecord, "Cannot retrieve record for index")                                      \
    X(20174, RecordTooLarge,                                                                       \
      "Cannot create table. Record is too large to fit in current database page. Please "          \
      "increase page size of database file or decrease record size")                               \
    X(20187, CompressionError, "Table file compression error")                                     \
    X(20189, DecompressionError, "Table file decompression error. Possible table corruption (%s)") \
    X(20223, TableLocked, "Table is locked")                                                       \
    X(20228, TableInUse,                                                                           \
      "Cannot access table '%s' in exclusive mode. Table is open by another user")                 \
    X(20230, DatabaseLocked, "Database is locked")                                                 \
    X(20232, TablesLocked, "Database is locked")                                                   \
    X(20235, MixedUserModes,                                                                       \
      "Cannot open database in multi-user and signle-user mode at the same time")                  \
    X(20237, InvalidDatabaseFormat, "Invalid database format")                                     \
    X(20295, IndexBlobField, "Cannot index BLOB field '%s'.")                                      \
    X(20299, PageReadError, "Error reading database file page. Page No: %d, type %d")              \
    X(20300, ChainEndsEarly,                                                                       \
      "Error getting %d-th table file page. Probably database is corrupted and needs repair.")     \
    X(20303, NotEnoughSpace,                                                                       \
      "There is not enough free space on drive to perform required operation with the database "   \
      "file.")                                                                                     \
    X(30026, NotNull, "Constraint '%s' violated. Value in field '%s' cannot be null")              \
    X(30044, IncompatibleTypes, "Cannot compare Incompatible DataTypes: '%s' and '%s'")            \
    X(30062, InvalidNumericSymbol, "Invalid numeric symbol '%s' at line %d, column %d")            \
    X(30112, FieldNotFound, "Field '%s' not found")                                                \
    X(30113, ValueCountMismatch,                                                                   \
      "Number of values (%zu) differs from the number of columns (%zu)")                           \
    X(30114, CannotConvertValue, "Cannot convert value '%s' for field '%s'")                       \
    X(30144, SearchConditionNotApplicable, "Search condition is not applicable")                   \
    X(30145, BlankCommand, "Blank SQL command")                                                    \
    X(30153, TokenExpected, "SQL token expected, but '%s' found at line %d, column %d")            \
    X(30154, UnexpectedEnd, "Unexpected end of SQL command found at line %d, column %d")           \
    X(30155, ObjectTypeExpected,                                                                   \
      "Object type keyword expected, but '%s' found at line %d, column %d")                        \
    X(30156, NestedTooDeeply, "SQL expression nested too deeply at line %d, column %d")            \
    X(30195, OrderByColumnNotFound, "Column '%s' from ORDER BY clause not found")                  \
    X(30319, PrimaryKeyViolated, "Primary Key constraint '%s' violated. Duplicate found.")         \
    X(30320, UniqueViolated, "Constraint unique '%s' violated. Duplicate found.")                  \
    X(30330, PrimaryKeyNull, "Constraint '%s' violated. Value in field '%s' cannot be null")       \
    X(30356, ParameterValueUndefined, "Parameter Value undefined (FieldName='%s', Type=%s)")       \
    X(30358, ParameterNotFound, "Value for parameter '%s' not found")                              \
    X(30361, CannotCreateFile, "Cannot create file: '%s' Error code: %d. ErrorMessage: %s")        \
    X(30364, CannotOpenFile, "Cannot open file:'%s' Error code: %d. ErrorMessage: %s")             \
    X(30365, FileNotOpened, "Error - database file is not opened.")                                \
    X(30366, FileInUse, "Error - database file %s is in use.")                                     \
    X(30367, InterruptedCommitNeedsWrite,                                                          \
      "Database file %s was left half written by an interrupted change and cannot be read "        \
      "until it is opened once with write access.")                                                \
    X(30368, DatabaseReadOnly, "Cannot modify a read-only database")                               \
    X(30374, BlankFileName, "Cannot create file with blank FileName")                              \
    X(30392, SystemDirectoryMisplaced,                                                             \
      "Error Creating SystemDirectory. SystemDirectoryPageNo=%d. Real PageNo=%d.")                 \
    X(30395, TableAlreadyExists, "Cannot create table. Table '%s' already exists")                 \
    X(30397, TableNotExists, "Table '%s' not exists.")                                             \
    X(30401, ObjectIdLocked, "Cannot get NextObjectID. File area is Locked.")                      \
    X(30425, PageAlreadyUsed, "Page: %d already used")                                             \
    X(30426, PageNotAddressable, "Page: %d cannot be addressed. TotalPageCount=%d")                \
    X(30427, PageAlreadyFree, "Page: %d already free")                                             \
    X(30428, InvalidPageOffset, "Error - invalid page offset = %d, page size = %d")                \
    X(30434, CannotFreeSystemPage, "Cannot delete PFS or EAM page. PageNo=%d")                     \
    X(30445, IncorrectPassword, "Cannot open database - incorrect password")                       \
    X(30446, PageChecksumFailed, "Decrypt page error. Check CRC failed. PageNo: %d")               \
    X(30447, CommitFailed, "Database file %s could not be written and must be opened again.")      \
    X(30448, UnsupportedConstraint, "Foreign key constraint '%s' cannot be stored")                \
    X(30449, UnsupportedValue, "Field type %d cannot be stored")                                   \
    X(30450, InTransaction, "Cannot perform '%s' operation on a database in transaction")          \
    X(30451, StatementNotSupported, "%s is not supported by this engine")                          \
    X(30452, UncodableText,                                                                        \
      "Cannot store the character %s: the database holds only Western European (Windows-1252) "    \
      "text")                                                                                      \
    X(30453, InvalidFieldSize, "Cannot create table '%s' with field: %s %s(%d)")                   \
    X(30454, UncodablePassword,                                                                    \
      "The password cannot contain the character %s: a password may hold only Western "            \
      "European (Windows-1252) characters")                                                        \
    X(30455, ForeignJournal,                                                                       \
      "The rollback journal found beside database file %s belongs to another database. It was "    \
      "not applied and has been set aside as %s")                                                  \
    X(30456, ChangedByOtherProcess,                                                                \
      "Database file %s was changed by another process while changes to it were being made; "      \
      "they cannot be committed.")                                                                 \
    X(30457, FileChangedOnDisk,                                                                    \
      "The database file %s was changed by another program; the change was not written.")          \
    X(30458, CounterLimit, "Cannot get NextObjectID: %d identifiers are in use")                   \
    X(30499, MissingFieldName, "Missing field name. FieldNo=%d, table '%s'")

// The # turns the identifier into a string: the entry for 10471 becomes {10471, "InvalidPageNo",
// "Invalid PageNo = %d"}, and the comma at the end separates it from the next row.
#define KORVANE_NATIVE_ERROR_ROW(code, name, message) {code, #name, message},
// The array takes its length from the list, so a new entry needs no count changed. Being
// constexpr, it can be searched and checked during the build; being inline, it is one object
// however many sources include this header.
inline constexpr NativeError kNativeErrors[] = {KORVANE_NATIVE_ERRORS(KORVANE_NATIVE_ERROR_ROW)};
#undef KORVANE_NATIVE_ERROR_ROW

namespace nativeErrorTable {

// Compares each row with the rows after it, which covers every pair once. Texts are left out on
// purpose of the comparison, since two codes may share one: 20230 and 20232 both read "Database is
// locked".
constexpr bool codesAndNamesUnique(std::span<const NativeError> errors) {
    for (std::size_t i = 0; i < errors.size(); ++i)
        for (std::size_t j = i + 1; j < errors.size(); ++j)
            if (errors[i].code == errors[j].code || errors[i].name == errors[j].name)
                return false;
    return true;
}

// Runs only during the build, so the linear search costs nothing when an error is raised. The
// reference points into kNativeErrors, which lives as long as the program, so the message taken
// from it stays valid.
consteval const NativeError& withCode(uint32_t code) {
    for (const NativeError& error : kNativeErrors)
        if (error.code == code)
            return error;
    // Reached when no row has the code. A throw cannot be part of a constant expression, so this
    // stops the build at the call instead of raising anything at run time.
    throw "no native error with that code";
}

// The printf markers of a pattern ("%%" prints a percent sign and takes no argument).
consteval std::size_t markerCount(std::string_view pattern) {
    std::size_t count = 0;
    // The bound is written as i + 1 < size so that pattern[i + 1] exists and an empty pattern
    // gives 0; size() - 1 would wrap around there. A single percent sign at the very end is not
    // counted.
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != '%')
            continue;
        // One marker counts as one argument whatever its length: "%zu" is counted at its percent
        // sign and the letters after it are passed over. A width written as * takes an argument of
        // its own and would be missed, so table texts must not use one.
        if (pattern[i + 1] != '%')
            ++count;
        // Steps over the character after the percent sign as well. In "%%d" this passes both signs
        // and the count stays 0; without it the second sign would be read with the d as a marker
        // and give 1.
        ++i;
    }
    return count;
}

} // namespace nativeErrorTable

// Placed before the constants below, which need distinct names to be defined at all. A repeated
// code would leave the later row out of withCode's reach, and a raise by that code would carry the
// earlier row's text.
static_assert(nativeErrorTable::codesAndNamesUnique(kNativeErrors),
              "two native errors share a code or a name");

// The codes by name, written once, in the table.
namespace nativeError {
// Turns the entry for 10471 into a constant InvalidPageNo equal to 10471. These constants serve as
// case labels and as template arguments of raise, so they have to be known to the build.
#define KORVANE_NATIVE_ERROR_CODE(code, name, message) inline constexpr uint32_t name = code;
KORVANE_NATIVE_ERRORS(KORVANE_NATIVE_ERROR_CODE)
#undef KORVANE_NATIVE_ERROR_CODE

// Whether an error says the file is not a sound database (no database at all, cut short, or
// failing its checks), as opposed to a wrong password, a lock or a failing disk.
inline bool isDamagedFileError(uint32_t code) {
    // The kinds of damage are listed one by one, so 30446, a failed page checksum, answers true
    // while 30445, an incorrect password, answers false.
    switch (code) {
    case InvalidFileFormat:
    case InvalidPageNo:
    case InvalidPageType:
    case CompressionError:
    case DecompressionError:
    case InvalidDatabaseFormat:
    case PageReadError:
    case ChainEndsEarly:
    case SystemDirectoryMisplaced:
    case PageNotAddressable:
    case InvalidPageOffset:
    case PageChecksumFailed:
        return true;
    // Takes in codes that are not in the table too. A new error that means a damaged file answers
    // false until it gets a case above.
    default:
        return false;
    }
}
} // namespace nativeError

// printf-style text for an error message; the engine's texts carry %d and %s markers. With
// no arguments the pattern is the text as it stands: nothing in it is read as a marker.
template <typename... Args> std::string formatText(const char* pattern, Args... args) {
    // Decided by the build from the number of arguments. A ready-made text may hold a percent sign
    // of its own, and snprintf would then look for an argument nobody passed. It also means that
    // "%%" stays two signs here, while the other branch prints it as one.
    if constexpr (sizeof...(Args) == 0) {
        return pattern;
    } else {
        // With no buffer and size 0, snprintf writes nothing and returns the length the full text
        // needs, without its terminator. The arguments go to a C variadic function, so strings
        // must be passed as char pointers, not as std::string.
        int length = std::snprintf(nullptr, 0, pattern, args...);
        std::string text(static_cast<size_t>(length), '\0');
        // The size given includes the terminator, which falls on the one the string already keeps
        // past its last character. "Table '%s' not exists." filled with A measures 21 characters,
        // so the string holds 21 and this call may write 22.
        std::snprintf(text.data(), text.size() + 1, pattern, args...);
        return text;
    }
}

// The error with a text of its own (a situation other than the code's general one).
template <typename... Args>
[[noreturn]] void raise(uint32_t code, const char* pattern, Args... args) {
    // The text is built in full before the throw and the exception keeps its own copy, so callers
    // may pass c_str() of a temporary or of a local that is about to go. EABSException appends the
    // code to what is shown. Nothing compares the pattern with the arguments here, so the caller
    // must match them.
    throw EABSException(code, formatText(pattern, args...));
}

// The error with its text from the table; the build checks that the arguments fill its
// markers.
template <uint32_t Code, typename... Args> [[noreturn]] void raise(Args... args) {
    // Looked up by the build, so a code without a row in the table does not compile. Callers
    // choose this overload by putting the code in angle brackets; the one above takes it as an
    // ordinary argument.
    constexpr const char* message = nativeErrorTable::withCode(Code).message;
    // Compares the number of arguments only, not their types: InvalidPageNo has one marker and
    // needs exactly one argument, but the caller must still see that a %d gets an int and a %s a
    // char pointer.
    static_assert(nativeErrorTable::markerCount(message) == sizeof...(Args),
                  "the arguments do not fill the error text's markers");
    throw EABSException(Code, formatText(message, args...));
}

// A value read from the file that cannot be right: the structure on that page is damaged
// and nothing is read from or changed in it.
[[noreturn]] inline void raiseCorruption(int32_t pageNo, const char* what) {
    // Page 7 with the reason "bad link" reads "Possible data corruption. Page No: 7 (bad link)".
    // The reason is put in as a plain string, so percent signs in it are not read as markers; it
    // must not be null.
    raise<nativeError::DataCorruption>(pageNo, what);
}

// The file's header, preamble or directory fails a check made as it is opened; the text
// keeps the code's own words first and says which check failed.
template <typename... Args> [[noreturn]] void raiseInvalidFormat(const char* check, Args... args) {
    // Taken from the table so that the wording stays the same as the code's general text. That
    // text has no markers, so the overload with the code in angle brackets would refuse the extra
    // detail at build time.
    constexpr const char* general =
        nativeErrorTable::withCode(nativeError::InvalidDatabaseFormat).message;
    // The check is formatted first and then passed as an argument, so a percent sign in the
    // finished detail is not read a second time. The check "page size %d" with 100 gives "Invalid
    // database format (page size 100)".
    raise(nativeError::InvalidDatabaseFormat, "%s (%s)", general,
          formatText(check, args...).c_str());
}

} // namespace korvane::engine
