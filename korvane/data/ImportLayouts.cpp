/*
 * Works out from the first line of a text which separator and quote it uses and which column feeds
 * which site field. recogniseLayout tries Korvane's own header, then the known headers under three
 * separators, then the likeliest separator. In each case firstLineValues splits the line and
 * layoutOfHeader matches the names. If no name is recognised, the line counts as data and the
 * columns go by position.
 */
#include "korvane/data/ImportLayouts.h"

#include "korvane/data/ImportText.h"

#include <algorithm>
#include <cctype>

namespace korvane {

namespace {

struct KnownLayout {
    const char* name;
    // The names a first line of this layout begins with.
    std::vector<std::string_view> firstNames;
    bool categoryIsCode;
};

// Must stay above knownLayouts, which copies it during initialisation. The order is that of
// korvaneColumns, and korvaneFormat rebuilds the header line from it.
const std::vector<std::string_view> korvaneNames = {"Site", "UserName", "Note",
                                                    "URL",  "Password", "Category"};

// The first match wins and extra columns after the listed names are accepted, so a layout whose
// names begin with those of another must stand before it.
const KnownLayout knownLayouts[] = {
    {"Korvane export", korvaneNames, true},
    {"Chromium-family browser export", {"name", "url", "username", "password"}, false},
    {"Firefox export", {"url", "username", "password", "httpRealm"}, false},
    {"KeePassXC CSV export", {"Group", "Title", "Username", "Password", "URL", "Notes"}, false},
    {"Bitwarden CSV export",
     {"folder", "favorite", "type", "name", "notes", "fields", "reprompt", "login_uri",
      "login_username", "login_password"},
     false},
};

// The column names each field is known by in the layouts above, and a few plain ones.
const std::array<std::vector<std::string_view>, siteFieldCount> fieldNames = {{
    {"site", "name", "title"},
    {"username", "login_username", "user name", "user"},
    {"password", "login_password"},
    {"url", "login_uri", "uri"},
    {"note", "notes"},
    {"category", "group", "folder"},
}};

// A first line may be a site, password included, rather than names.
SecretString folded(std::string_view name) {
    while (!name.empty() && name.front() == ' ')
        name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    SecretString lower;
    // The bytes are taken as unsigned because std::tolower is undefined for negative values other
    // than EOF.
    for (const unsigned char c : name)
        lower.append(static_cast<char>(std::tolower(c)));
    return lower;
}

bool beginsWith(const std::vector<SecretString>& names,
                const std::vector<std::string_view>& known) {
    if (names.size() < known.size())
        return false;
    for (size_t i = 0; i < known.size(); ++i)
        if (folded(names[i].view()) != folded(known[i]))
            return false;
    return true;
}

// Without a line feed, find gives npos and substr returns the whole text. The CR of a CR LF ending
// is dropped so that it does not cling to the last name.
std::string_view firstLineOf(std::string_view text) {
    std::string_view line = text.substr(0, text.find('\n'));
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

// Korvane writes its field names as Delimiter + name + Delimiter joined by Separator, for
// any texts the user gave: both are read back off the line itself.
std::optional<TCsvFormat> korvaneFormat(std::string_view line) {
    // Whatever precedes "Site" is the delimiter. For a line beginning "Site";"UserName" with its
    // quotes, site is 1, afterSite is 1 + 4 + 1 = 6, and the quoted UserName is found at 7, which
    // leaves ; as the separator.
    const size_t site = line.find("Site");
    if (site == std::string_view::npos)
        return std::nullopt;
    const std::string delimiter(line.substr(0, site));
    const size_t afterSite = site + 4 + delimiter.size();
    if (afterSite > line.size())
        return std::nullopt;
    const size_t userName = line.find(delimiter + "UserName", afterSite);
    if (userName == std::string_view::npos)
        return std::nullopt;
    const std::string separator(line.substr(afterSite, userName - afterSite));
    std::string expected;
    for (std::string_view name : korvaneNames) {
        if (!expected.empty())
            expected += separator;
        expected += delimiter;
        expected += name;
        expected += delimiter;
    }
    // Exact comparison, case and column count included. It comes before the length check so that
    // the exception is raised only for a line that really has Korvane's header; other lines go on
    // to the general search.
    if (line != expected)
        return std::nullopt;
    if (separator.size() != 1 || delimiter.size() > 1)
        throw ECsvError("This Korvane export was written with a separator or a delimiter of "
                        "more than one character; it cannot be read back. Export it again "
                        "with a single character for each.");
    TCsvFormat format{separator[0], std::nullopt};
    if (!delimiter.empty())
        format.Quote = delimiter[0];
    return format;
}

} // namespace

const char* siteFieldCaption(TSiteField field) {
    switch (field) {
    case TSiteField::Site:
        return "Site";
    case TSiteField::UserName:
        return "User Name";
    case TSiteField::Password:
        return "Password";
    case TSiteField::URL:
        return "URL";
    case TSiteField::Note:
        return "Note";
    case TSiteField::Category:
        return "Category";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

TImportLayout layoutOfHeader(const std::vector<SecretString>& names, const TCsvFormat& format) {
    TImportLayout layout;
    layout.Format = format;
    // The name stays unset when no known layout fits, which recogniseLayout uses as its sign to go
    // on searching. The columns below are filled in either case.
    for (const KnownLayout& known : knownLayouts)
        if (beginsWith(names, known.firstNames)) {
            layout.Name = known.name;
            layout.CategoryIsCode = known.categoryIsCode;
            break;
        }
    // The leftmost matching column wins, and a field without one stays unset. The header
    // name,url,username,password gives Site 0, URL 1, UserName 2 and Password 3; the Firefox names
    // give no Site. Only the file's names are folded here, so fieldNames must be in lower case.
    for (size_t field = 0; field < siteFieldCount; ++field)
        for (size_t column = 0; column < names.size() && !layout.Columns[field]; ++column) {
            const SecretString name = folded(names[column].view());
            const auto& known = fieldNames[field];
            if (std::find(known.begin(), known.end(), name.view()) != known.end())
                layout.Columns[field] = column;
        }
    return layout;
}

std::vector<SecretString> firstLineValues(std::string_view text, const TCsvFormat& format) {
    TCsvTable table = readCsv(firstLineOf(withoutByteOrderMark(text)), format);
    // A blank line, or one whose quoted value runs on to the next line, yields no record and so no
    // names.
    if (table.Records.empty())
        return {};
    return std::move(table.Records.front().Fields);
}

TColumnMap korvaneColumns(size_t columnCount) {
    TColumnMap columns{};
    const TSiteField order[] = {TSiteField::Site, TSiteField::UserName, TSiteField::Note,
                                TSiteField::URL,  TSiteField::Password, TSiteField::Category};
    // Three columns fill Site, UserName and Note with 0, 1 and 2 and leave the rest unset; columns
    // after the sixth are ignored.
    for (size_t column = 0; column < std::min(columnCount, std::size(order)); ++column)
        columns[static_cast<size_t>(order[column])] = column;
    return columns;
}

TImportLayout recogniseLayout(std::string_view text) {
    const std::string_view line = firstLineOf(withoutByteOrderMark(text));
    if (std::optional<TCsvFormat> format = korvaneFormat(line))
        return layoutOfHeader(firstLineValues(line, *format), *format);
    // A wrong separator does no harm: the line then does not split into the names of a known
    // layout, and the next one is tried.
    for (char separator : {',', ';', '\t'}) {
        const TCsvFormat format{separator, '"'};
        TImportLayout layout = layoutOfHeader(firstLineValues(line, format), format);
        if (!layout.Name.empty())
            return layout;
    }
    // Unknown: the separator the line holds most of.
    char likeliest = ',';
    // Strictly more is needed to replace the current choice, so a tie keeps the earlier one, the
    // comma first of all. The line a;b;c,d has two semicolons against one comma and gives the
    // semicolon.
    for (char separator : {';', '\t', '|'})
        if (std::count(line.begin(), line.end(), separator) >
            std::count(line.begin(), line.end(), likeliest))
            likeliest = separator;
    // Tab-separated text is written without quotes (as the export's text layout is).
    TCsvFormat format{likeliest, '"'};
    if (likeliest == '\t')
        format.Quote = std::nullopt;
    const std::vector<SecretString> names = firstLineValues(line, format);
    TImportLayout layout = layoutOfHeader(names, format);
    // One recognised name is enough to make the line a header. With none, a line such as
    // Shop;ann;gift is itself a record, and its three values are taken as Site, UserName and Note.
    if (std::none_of(layout.Columns.begin(), layout.Columns.end(),
                     [](const auto& column) { return column.has_value(); })) {
        layout.FirstLineNames = false;
        layout.Columns = korvaneColumns(names.size());
        layout.CategoryIsCode = true;
    }
    return layout;
}

} // namespace korvane
