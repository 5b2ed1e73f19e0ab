/*
 * Takes export files through the whole import into a vault on disk and checks what is stored
 * afterwards. The text is first matched to a layout, then planned against the present state of the
 * vault, which yields the list of problems, and only then written by runImport according to the
 * choices. A plan describes the vault as it was when planned, so sites and categories have to be
 * added before it. Results are read back over a reopened connection, and tests where nothing may
 * change compare the bytes of the vault file as well.
 */
#include "korvane/data/CategoryCodes.h"
#include "korvane/data/DataModules.h"
#include "korvane/data/DataSetToText.h"
#include "korvane/data/SiteImport.h"
#include "platform/os/Collation.h"
#include "platform/os/FileReplace.h"
#include "tests/korvane/ImportSamples.h"
#include "tests/korvane/VaultContents.h"
#include "tests/support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvane {
namespace {

// Site, UserName, Password, URL, Note, Category as stored.
using Stored = std::array<std::string, 6>;

// ---- Importing into a vault ----

class ImportTest : public testing::Test {
protected:
    // The locale is set to a fixed one before the vault is created, so the tests do not depend on
    // the settings of the machine.
    ImportTest() {
        setCollationLocale("en_US");
        test::createVault(modules, folder.file("Data.abs"), "pw");
    }
    // Closes the vault while the modules and the folder still exist; members are destroyed only
    // after this body has run.
    ~ImportTest() override { modules.DataMod.Close(); }

    // Stored has the note before the category but SiteRow takes them the other way round, hence
    // index 5 before 4.
    void addSites(const std::vector<Stored>& sites) {
        std::vector<test::SiteRow> rows;
        for (const Stored& site : sites)
            rows.push_back({site[0], site[1], site[2], site[3], site[5], site[4]});
        test::addSites(modules, rows);
    }
    void addCategories(const std::vector<std::pair<std::string, std::string>>& categories) {
        test::addCategories(modules, categories);
    }
    // Reads the vault state anew on each call, so a plan sees the sites and categories present at
    // that moment.
    TImportPlan plan(const std::string& text) {
        const TImportLayout layout = recogniseLayout(text);
        return planText(text, layout, guessEncoding(text), readVaultState(modules));
    }
    // Plans and runs in one go with a backup step that succeeds. The step also checks that no
    // transaction is open yet, so the backup is taken before writing begins. Should runImport
    // return nothing, the test is marked as failed and goes on with a default result.
    TImportResult import(const std::string& text, const TImportChoices& choices = {}) {
        const std::optional<TImportResult> result = runImport(modules, plan(text), choices, [this] {
            EXPECT_FALSE(modules.DataMod.ABSDatabase.InTransaction());
            ++backups;
            return true;
        });
        EXPECT_TRUE(result);
        return result.value_or(TImportResult{});
    }
    // What the file holds, read after the connection was closed and opened again.
    std::vector<Stored> storedSites() {
        // The password table is closed before the connection it uses. Reopening makes the query
        // read what reached the file, not what an open connection still holds. PasswordMod stays
        // closed afterwards.
        modules.PasswordMod.Close();
        modules.DataMod.Close();
        modules.DataMod.Open();
        TRunTimeMod& query = modules.RunTimeMod;
        query.SetSQLText(
            "Select Site, UserName, Password, URL, Note, Category from Passwords order by Site");
        query.Open();
        std::vector<Stored> sites;
        for (; !query.Eof(); query.Next()) {
            Stored site;
            for (int i = 0; i < 6; ++i)
                site[static_cast<size_t>(i)] = query.Fields(i).AsString();
            sites.push_back(site);
        }
        query.Close();
        return sites;
    }
    // Reads over the connection as it stands. Call storedSites first when the categories should
    // come from the reopened file too.
    std::vector<std::pair<std::string, std::string>> storedCategories() {
        return readVaultState(modules).Categories;
    }
    // Planned with these problems, then imported with the choices left as they are.
    void expectImported(const std::string& text, int added,
                        const std::vector<TImportProblemKind>& problems) {
        // The same plan is checked and then imported, so the problems belong to exactly what is
        // written. The kinds are compared in order, by position in the list.
        const TImportPlan planned = plan(text);
        std::vector<TImportProblemKind> kinds;
        for (const TImportProblem& problem : planned.Problems)
            kinds.push_back(problem.Kind);
        EXPECT_EQ(kinds, problems);
        // The result can be dereferenced because this backup step returns true. It does not raise
        // backups, which counts only the runs made through import.
        EXPECT_EQ(runImport(modules, planned, {}, [] { return true; })->Added, added);
    }
    std::string vaultBytes() { return readWholeFile(folder.file("Data.abs")); }
    static std::vector<std::string> texts(const TImportPlan& plan) {
        std::vector<std::string> all;
        for (const TImportProblem& problem : plan.Problems)
            all.push_back(problem.Text);
        return all;
    }

    // Declared before modules, so it is destroyed after them and the folder outlives whatever has
    // a file open in it.
    test::TempDir folder;
    TDataModules modules;
    int backups = 0;
};

using testing::ElementsAre;
using testing::HasSubstr;

struct SampleCase {
    const char* file;
    // In order of site name, as storedSites returns them, and not in the order of the file.
    std::vector<Stored> sites;
    // The whole list after the import, including the categories that were there before.
    std::vector<std::pair<std::string, std::string>> categories;
};

// Names the case where a failure reports its parameter.
void PrintTo(const SampleCase& c, std::ostream* os) {
    *os << c.file;
}

// ImportTest is a plain fixture, so the parameter comes in through the separate interface.
class SampleImportTest : public ImportTest, public testing::WithParamInterface<SampleCase> {};

// Banking is put in first under code 1, so a sample can show both a group that finds its category
// and one that needs a new code. The vault has no sites at the start, so the number added must
// equal the number expected.
TEST_P(SampleImportTest, EveryFieldReachesTheFile) {
    const SampleCase& row = GetParam();
    addCategories({{"1", "Banking"}});
    const TImportResult result = import(importSample(row.file));
    EXPECT_EQ(result.Added, static_cast<int>(row.sites.size()));
    EXPECT_EQ(result.Skipped + result.Replaced, 0);
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(storedSites(), row.sites);
    EXPECT_EQ(storedCategories(), row.categories);
}

// The test adds only Banking; "00" for "None" is there from the start and is what a site without a
// group gets.
const std::vector<std::pair<std::string, std::string>> banking = {{"00", "None"}, {"1", "Banking"}};

INSTANTIATE_TEST_SUITE_P(
    Samples, SampleImportTest,
    testing::Values(
        SampleCase{
            "chromium.csv",
            {{"Mail", "anna", "p,ss\"word", "https://mail.example.com/login", "personal", "00"},
             {"shop.example.org", "anna@example.org", "s3cret",
              "https://shop.example.org:8443/cart", "", "00"}},
            banking},
        // Windows-1252, told by its bytes.
        SampleCase{
            "firefox.csv",
            {{"10.0.0.1", "admin", "£ounds", "http://10.0.0.1:8080", "", "00"},
             {"forum.example.net", "jörg", "hunter2", "https://forum.example.net/board", "", "00"}},
            banking},
        // Groups matched by label without case; a new one made once.
        SampleCase{
            "keepassxc.csv",
            {{"Intranet", "carol", "1n\"tra", "https://intranet.example.com", "VPN first", "2"},
             {"Savings", "carol", "c@r0l", "https://bank.example.com", "PIN at home", "1"},
             {"Wiki", "carol", "w1k1", "https://wiki.example.com", "", "2"}},
            {{"00", "None"}, {"1", "Banking"}, {"2", "Work"}}},
        // UTF-8 with a byte-order mark; a note over two lines.
        SampleCase{
            "bitwarden.csv",
            {{"Café Olé", "dave", "€uro", "https://cafe.example.fr", "", "00"},
             {"Chat", "dave", "d4ve!", "https://chat.example.com", "line one\nline two", "2"}},
            {{"00", "None"}, {"1", "Banking"}, {"2", "Social"}}}),
    [](const auto& testCase) {
        // A test name may hold only letters, digits and underscores, so the ending is cut off:
        // "chromium.csv" becomes "chromium".
        std::string name = testCase.param.file;
        return name.substr(0, name.find('.'));
    });

// Every layout the export writes, read back into the vault it came from.
struct RoundTripCase {
    const char* name;
    // Separator, quote, the text written for a quote inside a field, and whether a line of names
    // comes first.
    TTextType layout;
};

// Names the case where a failure reports its parameter.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

class RoundTripTest : public ImportTest, public testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTripTest, AnExportImportsBackToTheSameSites) {
    addCategories({{"1", "Banking"}});
    // The values hold commas, semicolons, spaces and both kinds of quote, which the quoting
    // layouts have to protect. They hold no tab or pipe, since the layouts with those separators
    // have no quotes to protect them with.
    const std::vector<Stored> sites = {
        {"Bank", "O'Brien", "p'w\"1,;", "", "a \"big\" deal, it's; fine", "1"},
        {"Café", "me", "€uro", "https://café.example", "", "00"},
        {"Zed", "", "", "u", "n", "00"},
    };
    addSites(sites);
    const std::string file = folder.file("export.txt");
    modules.ExportMod.Open();
    TDataSetToText(modules.ExportMod.DataSet(), file, GetParam().layout).Execute();
    modules.ExportMod.Close();
    TRunTimeMod& query = modules.RunTimeMod;
    // Only the sites go. The categories stay, so the codes in the exported file still have their
    // entries, and without the deletion the sites would be reported as existing.
    query.SetSQLText("Delete from Passwords");
    query.ExecSQL();
    query.Close();

    const TImportResult result = import(readWholeFile(file));
    EXPECT_EQ(result.Added, 3);
    // Equality covers the layouts without names too: there the first site stands on the first line
    // and would be missing if that line were taken for names.
    EXPECT_EQ(storedSites(), sites);
    EXPECT_EQ(storedCategories(), banking);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, RoundTripTest,
    testing::Values(RoundTripCase{"Text", {"\t", "", "", true}},
                    RoundTripCase{"Csv", {",", "\"", "\"\"", true}},
                    RoundTripCase{"CsvWithoutNames", {",", "\"", "\"\"", false}},
                    RoundTripCase{"SemicolonDoubleQuote", {";", "\"", "\"\"", true}},
                    RoundTripCase{"SpaceSingleQuote", {" ", "'", "''", true}},
                    RoundTripCase{"CommaSingleQuote", {",", "'", "''", true}},
                    RoundTripCase{"OtherSeparatorNoDelimiter", {"|", "", "", true}},
                    RoundTripCase{"TextWithoutNames", {"\t", "", "", false}}),
    [](const auto& testCase) { return testCase.param.name; });

TEST_F(ImportTest, ExistingSitesAreSkippedReplacedOrKeptBoth) {
    const std::string file = "name,url,username,password,note\n"
                             "Mail,https://m.example,new,pw2,\n"
                             "Fresh,,f,pw3,\n";
    // "Mail (2)" is already in use, so a site kept beside "Mail" has to move on to "Mail (3)".
    const std::vector<Stored> before = {{"Mail", "old", "pw1", "", "", "00"},
                                        {"Mail (2)", "older", "pw0", "", "", "00"}};
    struct Case {
        TExistingChoice choice;
        // Added, replaced and skipped, in this order. Skipping gives {1, 0, 1}: Fresh goes in and
        // Mail is passed over.
        TImportResult result;
        std::vector<Stored> after;
        std::map<int, TExistingChoice> onLine = {};
    };
    const Stored fresh = {"Fresh", "f", "pw3", "", "", "00"};
    const Stored mailNew = {"Mail", "new", "pw2", "https://m.example", "", "00"};
    const Case cases[] = {
        {TExistingChoice::Skip, {1, 0, 1}, {fresh, before[0], before[1]}},
        {TExistingChoice::Replace, {1, 1, 0}, {fresh, mailNew, before[1]}},
        {TExistingChoice::KeepBoth,
         {2, 0, 0},
         {fresh, before[0], before[1], {"Mail (3)", "new", "pw2", "https://m.example", "", "00"}}},
        // The site of line 2 goes its own way.
        {TExistingChoice::KeepBoth,
         {1, 1, 0},
         {fresh, mailNew, before[1]},
         {{2, TExistingChoice::Replace}}},
    };
    for (const Case& c : cases) {
        // Each case changes the sites, so they are put back first. The plan follows after that,
        // since the next free name depends on what the vault holds.
        TRunTimeMod& query = modules.RunTimeMod;
        query.SetSQLText("Delete from Passwords");
        query.ExecSQL();
        query.Close();
        addSites(before);
        const TImportPlan planned = plan(file);
        EXPECT_THAT(texts(planned),
                    ElementsAre("Line 2: the site \"Mail\" is in the vault already. If kept beside "
                                "it, it is named \"Mail (3)\"."));
        // The second value in the choices lets wide values in cut; no value is too wide here.
        const TImportResult result =
            *runImport(modules, planned, {c.choice, false, c.onLine}, [] { return true; });
        EXPECT_EQ(std::tie(result.Added, result.Replaced, result.Skipped),
                  std::tie(c.result.Added, c.result.Replaced, c.result.Skipped));
        EXPECT_EQ(storedSites(), c.after);
    }
}

TEST_F(ImportTest, WideValuesAreListedAndGoInCutOnlyWhenChosen) {
    // One character more than the 40 a password may have, and below one more than the 25 of a
    // category label, so the smallest excess must already be reported.
    const std::string longPassword(41, 'p');
    const std::string longLabel(26, 'L');
    const std::string file = "Title,Password,Group,Notes\n"
                             "A," +
                             longPassword + ",," + "\n" + "B,pw," + longLabel + ",\n";
    EXPECT_THAT(texts(plan(file)),
                ElementsAre("Line 2: the Password is 41 characters long; the vault holds 40.",
                            "Line 3: the Category \"" + longLabel +
                                "\" is 26 characters long; a category label holds 25."));
    // With the choices left alone both rows are skipped whole. The vault is unchanged, so the next
    // import plans the same file afresh and can add both.
    EXPECT_EQ(import(file).Skipped, 2);
    EXPECT_TRUE(storedSites().empty());
    EXPECT_EQ(import(file, {TExistingChoice::Skip, true, {}}).Added, 2);
    EXPECT_EQ(storedSites(),
              (std::vector<Stored>{{"A", "", longPassword.substr(0, 40), "", "", "00"},
                                   {"B", "", "pw", "", "", "1"}}));
    // The new label is stored cut as well, from 26 characters to 25, and gets code 1 because only
    // "00" is taken.
    EXPECT_EQ(storedCategories().back(), std::make_pair(std::string("1"), longLabel.substr(0, 25)));
}

TEST_F(ImportTest, TextTheCodePageCannotHoldIsNamedByLineAndCharacter) {
    // The two bytes are one character in UTF-8, U+0416. The message for a note shows it, while the
    // one for a password does not repeat any part of the secret.
    const std::string file = "Title,Password,Notes\n"
                             "Ok,pw,fine\n"
                             "Cyr,pw,\xd0\x96uk\n"
                             "Secret,x\xd0\x96y,\n";
    EXPECT_THAT(texts(plan(file)),
                ElementsAre("Line 3: the Note holds '\xd0\x96' (U+0416) that the vault cannot "
                            "store; left out.",
                            "Line 4: the Password holds a character that the vault cannot store; "
                            "left out."));
    // A row with such a character is left out whole and not stored without it, so only "Ok" goes
    // in.
    EXPECT_EQ(import(file).Added, 1);
    EXPECT_EQ(storedSites().size(), 1u);

    // Read as UTF-8 when it is not, the bytes are told with their likely cause.
    const std::string western = "Title,Notes\nCaf\xe9,x\n";
    // Calls planText directly because plan would guess the encoding, and here UTF-8 has to be
    // forced. The byte E9 would need two continuation bytes after it, but a comma follows.
    EXPECT_THAT(texts(planText(western, recogniseLayout(western), TTextEncoding::Utf8,
                               readVaultState(modules))),
                ElementsAre("Line 2: the Site holds bytes that are not UTF-8 (is the file in "
                            "Windows-1252?); left out."));
}

TEST_F(ImportTest, NewCategoriesStopAtTheLastCode) {
    addCategories({{"98", "Old"}});
    const std::string file = "Title,Group\nA,First\nB,Second\nC,first\n";
    const std::vector<std::string> problems = texts(plan(file));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_THAT(problems[0], HasSubstr("Line 3: the category \"Second\" cannot be made"));
    EXPECT_THAT(problems[0], HasSubstr(NoCategoryCodeLeft));
    EXPECT_EQ(import(file).Added, 3);
    EXPECT_EQ(storedSites(), (std::vector<Stored>{{"A", "", "", "", "", "99"},
                                                  {"B", "", "", "", "", "00"},
                                                  {"C", "", "", "", "", "99"}}));
}

// Each ends in a clear message or a correct import, and never in a half-written vault.
TEST_F(ImportTest, HostileFiles) {
    addSites({{"Kept", "k", "pk", "", "", "00"}});
    struct Case {
        const char* name;
        std::string text;
        std::string message; // empty: imports
        // Sites that go in with the default choices; one with a value too wide is not among them.
        int added;
        std::vector<TImportProblemKind> problems;
    };
    const Case cases[] = {
        {"UnbalancedQuotes",
         "name,url,username,password,note\nA,,u,\"p,\nB,,u,p\"q,\nC,,u,p,\n",
         "",
         1,
         {TImportProblemKind::Malformed}},
        {"TenMegabyteField",
         "Title,Notes\nBig," + std::string(10 << 20, 'n') + "\n",
         "",
         0,
         {TImportProblemKind::TooWide}},
        {"Empty", "", "The file is empty.", 0, {}},
        {"Binary",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0",
                     10),
         "NUL bytes",
         0,
         {}},
        {"HeaderOnly", "name,url,username,password,note\r\n", "only a line of field names", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on the vault of one site.
        TRunTimeMod& query = modules.RunTimeMod;
        query.SetSQLText("Delete from Passwords where Site <> 'Kept'");
        query.ExecSQL();
        query.Close();
        // Taken after the deletion, which itself may change the file.
        const std::string before = vaultBytes();
        if (!c.message.empty()) {
            // The error comes while the text is read or planned, before runImport could write, so
            // the bytes must be the same afterwards.
            try {
                import(c.text);
                ADD_FAILURE() << "no message";
            } catch (const ECsvError& error) {
                EXPECT_THAT(error.what(), HasSubstr(c.message));
            }
            EXPECT_EQ(vaultBytes(), before);
            continue;
        }
        expectImported(c.text, c.added, c.problems);
        // The one more is "Kept", which has to survive each import.
        EXPECT_EQ(storedSites().size(), 1u + static_cast<size_t>(c.added));
    }
}

// The longest test of the suite (see LongTests.cmake), apart so that it runs first.
TEST_F(ImportTest, AHundredThousandRowsGoIn) {
    // All names differ, from "site0" to "site99999", so no row clashes with another and the list
    // of problems must be empty.
    std::string manyRows = "name,url,username,password,note\n";
    for (int i = 0; i < 100000; ++i)
        manyRows +=
            "site" + std::to_string(i) + ",https://h" + std::to_string(i) + ".example,u,p,\n";
    expectImported(manyRows, 100000, {});
    EXPECT_EQ(storedSites().size(), 100000u);
}

TEST_F(ImportTest, AFailureInTheMiddleLeavesTheVaultAsItWas) {
    addSites({{"Mail", "old", "pw1", "", "", "00"}});
    // The file calls for each kind of change: a new category, fifty new sites and, on its last
    // line, the replacement of an existing one.
    std::string file = "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\"\n";
    for (int i = 0; i < 50; ++i)
        file += "\"New\",\"s" + std::to_string(i) + "\",\"u\",\"p\",\"\",\"\"\n";
    file += "\"\",\"Mail\",\"new\",\"pw2\",\"\",\"\"\n";
    const std::vector<Stored> sites = storedSites();
    const auto categories = storedCategories();
    // Read last, because storedSites closes and reopens the vault and the comparison should start
    // from the file as that leaves it.
    const std::string before = vaultBytes();

    const TImportPlan planned = plan(file);
    // The last argument is told the progress in percent. Throwing from it at 50 or more stops the
    // import midway, when part of the work is already done.
    EXPECT_THROW(runImport(
                     modules, planned, {TExistingChoice::Replace, false, {}}, [] { return true; },
                     [](int percent) {
                         if (percent >= 50)
                             throw EOSError("disk full", 28);
                     }),
                 EOSError);
    // Compared before storedSites reopens the vault, so that the reopening cannot hide or add a
    // difference.
    EXPECT_EQ(vaultBytes(), before);
    EXPECT_EQ(storedSites(), sites);
    EXPECT_EQ(storedCategories(), categories);

    // Without the backup the user wants, nothing is written.
    EXPECT_FALSE(runImport(modules, planned, {}, [] { return false; }).has_value());
    EXPECT_EQ(vaultBytes(), before);
}

} // namespace
} // namespace korvane
