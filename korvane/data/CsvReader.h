#pragma once

#include "platform/os/Exception.h"
#include "platform/os/Secret.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// How the values of a delimited text file are written.
struct TCsvFormat {
    char Separator = ',';
    // Encloses a value that holds separators, quotes or line breaks; a quote inside is
    // doubled. None: values are never quoted.
    std::optional<char> Quote = '"';
};

// One record of the file and the line it starts on (from 1). Any value may be a password.
struct TCsvRecord {
    std::vector<SecretString> Fields;
    int Line = 0;
};

// A record that does not follow the format; it is left out of the records.
struct TCsvFault {
    int FirstLine = 0;
    int LastLine = 0;
    std::string Reason;
};

struct TCsvTable {
    std::vector<TCsvRecord> Records;
    std::vector<TCsvFault> Faults;
};

// A file that cannot be read as text at all.
class ECsvError : public Exception {
public:
    using Exception::Exception;
};

// Reads delimited text as RFC 4180 has it (quoted values may hold separators, doubled
// quotes and line breaks), with the separator and quote of format. Lines end in CR LF, LF
// or CR; blank lines between records are no records. Spaces are kept as they are. A record
// that breaks the quoting rules becomes a fault, and reading goes on on the next line. Text
// holding NUL bytes is no text: ECsvError.
TCsvTable readCsv(std::string_view text, const TCsvFormat& format);

} // namespace korvane
