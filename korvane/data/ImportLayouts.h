#pragma once

#include "korvane/data/CsvReader.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The fields of a site, in the order the import shows them.
enum class TSiteField { Site, UserName, Password, URL, Note, Category };
constexpr size_t siteFieldCount = 6;
constexpr std::array<TSiteField, siteFieldCount> allSiteFields = {
    TSiteField::Site, TSiteField::UserName, TSiteField::Password,
    TSiteField::URL,  TSiteField::Note,     TSiteField::Category};
// "Site", "User Name", ...: the field as the user reads it.
const char* siteFieldCaption(TSiteField field);

// For each field, the column of the file it takes its value from; none leaves it empty.
using TColumnMap = std::array<std::optional<size_t>, siteFieldCount>;

// How a file to import is written and which of its columns go where.
struct TImportLayout {
    // The program or layout the first line was recognised as; empty when it was not.
    std::string Name;
    TCsvFormat Format;
    bool FirstLineNames = true;
    TColumnMap Columns{};
    // Korvane's own export: the Category column holds category codes, not labels.
    bool CategoryIsCode = false;
};

// The layout a file's first line shows: one of the exports known by their field names
// (Korvane's own in any separator and delimiter it writes, browsers', other password
// managers'), or, for a line it does not know, the likeliest separator and the columns
// whose names say what they hold. A first line that names nothing is taken as a Korvane
// export without field names. ECsvError for an export of Korvane written with a separator
// or delimiter of more than one character, which no reader of delimited text can split.
TImportLayout recogniseLayout(std::string_view text);

// The columns of the fields by the names in a first line, and the name of the layout
// those names are known as (empty for none).
TImportLayout layoutOfHeader(const std::vector<SecretString>& names, const TCsvFormat& format);

// The values of the first line of text, read in format: the names of its columns, when it
// holds names, else a site's values.
std::vector<SecretString> firstLineValues(std::string_view text, const TCsvFormat& format);

// The columns of a Korvane export without field names: Site, UserName, Note, URL,
// Password, Category.
TColumnMap korvaneColumns(size_t columnCount);

} // namespace korvane
