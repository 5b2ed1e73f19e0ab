// How an import reads a file before anything reaches the vault: delimited text, the layout
// its first line shows, the host of an address.
#include "korvane/data/CsvReader.h"
#include "korvane/data/ImportLayouts.h"
#include "korvane/data/SiteImport.h"
#include "tests/korvane/ImportSamples.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using Fields = std::vector<std::string>;

// ---- Reading delimited text ----

struct CsvCase {
    const char* name;
    std::string text;
    TCsvFormat format;
    std::vector<Fields> records;
    // The line on which each record starts, counted from one. An empty list skips the check.
    std::vector<int> recordLines;
    // First and last line of each stretch of text that could not be read as a record.
    std::vector<std::pair<int, int>> faultLines;
};

// Names the case where a failure reports its parameter.
void PrintTo(const CsvCase& c, std::ostream* os) {
    *os << c.name;
}

class CsvReaderTest : public testing::TestWithParam<CsvCase> {};

// Copies the secret fields into plain strings so that they can be compared and printed, then
// checks records, starting lines and faults separately. A faulty record must be missing from the
// records and show up only among the faults.
TEST_P(CsvReaderTest, ReadsRecordsAndFaults) {
    const CsvCase& row = GetParam();
    const TCsvTable table = readCsv(row.text, row.format);
    std::vector<Fields> records;
    std::vector<int> lines;
    for (const TCsvRecord& record : table.Records) {
        Fields& values = records.emplace_back();
        for (const SecretString& value : record.Fields)
            values.emplace_back(value.view());
        lines.push_back(record.Line);
    }
    EXPECT_EQ(records, row.records);
    if (!row.recordLines.empty()) {
        EXPECT_EQ(lines, row.recordLines);
    }
    std::vector<std::pair<int, int>> faults;
    for (const TCsvFault& fault : table.Faults)
        faults.emplace_back(fault.FirstLine, fault.LastLine);
    EXPECT_EQ(faults, row.faultLines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CsvReaderTest,
    testing::Values(
        CsvCase{"QuotedSeparatorsQuotesAndLineBreaks",
                "a,\"b,c\",\"say \"\"hi\"\"\"\r\n\"two\r\nlines\",,x\r\n",
                {},
                {{"a", "b,c", "say \"hi\""}, {"two\r\nlines", "", "x"}},
                {1, 2},
                {}},
        CsvCase{"LineEndsBlankLinesAndSpacesKept",
                " a , b \n\n\r\nc,d\re,f",
                {},
                {{" a ", " b "}, {"c", "d"}, {"e", "f"}},
                {1, 4, 4},
                {}},
        CsvCase{"WithoutQuotingQuotesAreText",
                "a\"b\t\"c\"\n",
                {'\t', std::nullopt},
                {{"a\"b", "\"c\""}},
                {1},
                {}},
        CsvCase{"SingleQuotes", "'O''Brien';'x'\n", {';', '\''}, {{"O'Brien", "x"}}, {1}, {}},
        CsvCase{"StrayQuoteIsAFaultOfItsLine",
                "ok,1\na,b\"c,d\ne,f\n",
                {},
                {{"ok", "1"}, {"e", "f"}},
                {1, 3},
                {{2, 2}}},
        CsvCase{"TextAfterAClosingQuote", "\"a\"b,c\nd,e\n", {}, {{"d", "e"}}, {2}, {{1, 1}}},
        CsvCase{
            "UnclosedQuoteRunsToTheEnd", "x,y\n\"open,\nz,w\n", {}, {{"x", "y"}}, {1}, {{2, 3}}}),
    [](const auto& testCase) { return testCase.param.name; });

// The length of 7 is given because a string built from the literal alone would end at the NUL and
// hold only "a,b" and the line end.
TEST(CsvReader, TextWithNulBytesIsNoText) {
    EXPECT_THROW(readCsv(std::string("a,b\n\0\x01\x02", 7), {}), ECsvError);
}

// ---- Recognising the layout ----

struct LayoutCase {
    const char* name;
    std::string text;
    // Empty where the first line belongs to no known program.
    std::string layoutName;
    char separator;
    // No value means that the fields are not quoted at all, so a quote character in them is
    // ordinary text.
    std::optional<char> quote;
    // False when the first line is already a record. It must then be imported and not dropped as a
    // heading.
    bool firstLineNames;
    // Columns of Site, UserName, Password, URL, Note, Category.
    TColumnMap columns;
};

// Names the case where a failure reports its parameter.
void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

class LayoutTest : public testing::TestWithParam<LayoutCase> {};

// The last check ties the meaning of the category column to the layout: Korvane's own exports and
// files without names hold category codes, the others hold labels that have to be looked up or
// made.
TEST_P(LayoutTest, RecognisesTheFirstLine) {
    const LayoutCase& row = GetParam();
    const TImportLayout layout = recogniseLayout(row.text);
    EXPECT_EQ(layout.Name, row.layoutName);
    EXPECT_EQ(layout.Format.Separator, row.separator);
    EXPECT_EQ(layout.Format.Quote, row.quote);
    EXPECT_EQ(layout.FirstLineNames, row.firstLineNames);
    EXPECT_EQ(layout.Columns, row.columns);
    EXPECT_EQ(layout.CategoryIsCode, row.layoutName == "Korvane export" || !row.firstLineNames);
}

constexpr std::nullopt_t none = std::nullopt;

// Columns count from zero and are listed by vault field, not in file order. Chromium's
// "name,url,username,password,note" thus gives Site 0, UserName 2, Password 3, URL 1, Note 4 and
// no Category. For a Korvane export the quotes around the names decide the quoting, so a bare
// heading means none, while an unknown heading without quotes still gets the double quote. In the
// semicolon case "User" is taken for the user name rather than "Login", and "Pass" is matched to
// nothing. A file without names is read in the column order of a Korvane export.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutTest,
    testing::Values(LayoutCase{"Chromium",
                               importSample("chromium.csv"),
                               "Chromium-family browser export",
                               ',',
                               '"',
                               true,
                               {0, 2, 3, 1, 4, none}},
                    LayoutCase{"Firefox",
                               importSample("firefox.csv"),
                               "Firefox export",
                               ',',
                               '"',
                               true,
                               {none, 1, 2, 0, none, none}},
                    LayoutCase{"KeePassXC",
                               importSample("keepassxc.csv"),
                               "KeePassXC CSV export",
                               ',',
                               '"',
                               true,
                               {1, 2, 3, 4, 5, 0}},
                    LayoutCase{"Bitwarden",
                               importSample("bitwarden.csv"),
                               "Bitwarden CSV export",
                               ',',
                               '"',
                               true,
                               {3, 8, 9, 7, 4, 0}},
                    LayoutCase{
                        "KorvaneCsv",
                        "\"Site\",\"UserName\",\"Note\",\"URL\",\"Password\",\"Category\"\r\n",
                        "Korvane export",
                        ',',
                        '"',
                        true,
                        {0, 1, 4, 3, 2, 5}},
                    LayoutCase{"KorvaneTab",
                               "Site\tUserName\tNote\tURL\tPassword\tCategory\r\n",
                               "Korvane export",
                               '\t',
                               none,
                               true,
                               {0, 1, 4, 3, 2, 5}},
                    LayoutCase{"KorvaneOther",
                               "'Site' 'UserName' 'Note' 'URL' 'Password' 'Category'\r\n",
                               "Korvane export",
                               ' ',
                               '\'',
                               true,
                               {0, 1, 4, 3, 2, 5}},
                    LayoutCase{"KorvanePipe",
                               "Site|UserName|Note|URL|Password|Category\r\n",
                               "Korvane export",
                               '|',
                               none,
                               true,
                               {0, 1, 4, 3, 2, 5}},
                    LayoutCase{"UnknownNamesBySemicolon",
                               "Title;Login;User;Pass;URL\n",
                               "",
                               ';',
                               '"',
                               true,
                               {0, 2, none, 4, none, none}},
                    LayoutCase{"NoNamesIsAKorvaneExportWithout",
                               "\"Bank\",\"me\",\"\",\"\",\"pw\",\"00\"\r\n",
                               "",
                               ',',
                               '"',
                               false,
                               {0, 1, 4, 3, 2, 5}}),
    [](const auto& testCase) { return testCase.param.name; });

// A format holds a single separator character, so "::" cannot be expressed. Splitting at one colon
// would put an empty column between each pair of fields, hence the error.
TEST(Layout, KorvaneExportWithLongSeparatorIsRefusedClearly) {
    EXPECT_THROW(recogniseLayout("Site::UserName::Note::URL::Password::Category\r\n"), ECsvError);
}

// User, password, port, path, query and fragment are all cut off, and a missing scheme is
// accepted. The colons inside the brackets of an IPv6 address must not be taken for the start of a
// port. An address without a host gives an empty string and no error.
TEST(HostOf, TakesTheHostOutOfAUrl) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://user:pw@www.example.com:8080/x?y#z", "www.example.com"},
        {"www.example.com/login", "www.example.com"},
        {"http://[::1]:80/", "[::1]"},
        {"", ""},
        {"https:///path", ""},
    };
    for (const auto& [url, host] : cases)
        EXPECT_EQ(hostOf(url), host) << url;
}

} // namespace
} // namespace korvane
