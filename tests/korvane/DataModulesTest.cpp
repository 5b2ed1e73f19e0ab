/*
 * Runs the data modules against a real database file in a temporary folder and checks what they
 * store, find and report. A test calls create to make and connect the database, then in most cases
 * SetUpSchema, which puts the tables in place. Tables made by hand between those two steps play
 * the part of a database from an earlier login. populate goes through both steps and adds sites
 * and categories. The modules work on one database, so the helpers close the tables they have read
 * or filled.
 */
#include "korvane/data/DataModules.h"

#include "platform/os/Collation.h"
#include "platform/os/Exception.h"
#include "tests/korvane/VaultContents.h"
#include "tests/support/TempDir.h"

#include <array>
#include <gtest/gtest.h>

namespace korvane {
namespace {

class DataModulesTest : public testing::Test {
protected:
    DataModulesTest() {
        // Fixes the sort order whatever the machine's locale. The category test expects banks,
        // none, None, Work, where plain byte order would put None and Work first.
        setCollationLocale("en_US");
        modules.DataMod.SetDatabaseFileName(folder.file("Data.abs"));
    }
    // A new database under password, connected.
    void create(const std::string& password = "master") {
        // ChangePassword sets the password of the file, SetPassword the one Open connects with.
        // The two must agree, or Open throws as in AWrongPasswordFailsTheConnect.
        modules.DataMod.CreateDatabase();
        EXPECT_TRUE(modules.DataMod.ChangePassword(password));
        modules.DataMod.SetPassword(password);
        modules.DataMod.Open();
    }
    // A table "name" with text fields of the given sizes, with rows.
    void makeTable(const std::string& name, const std::vector<std::pair<std::string, int>>& fields,
                   const std::vector<std::vector<std::string>>& rows,
                   const std::vector<std::pair<std::string, std::string>>& uniqueIndexes) {
        // Reaches the database by its name and not through modules, so create has to run first.
        engine::TABSTable table;
        table.SetDatabaseName("ABSData");
        table.SetTableName(name);
        for (const auto& [field, size] : fields)
            table.Fields().Add(std::make_unique<db::TStringField>(field, size));
        table.CreateTable();
        // Site_ndx becomes the primary index and any other name, such as Code_ndx, a unique one.
        // They exist before the rows go in, so a duplicate key among the rows fails at its Post.
        for (const auto& [index, field] : uniqueIndexes)
            table.AddIndex(
                index, field,
                {index == "Site_ndx" ? db::TIndexOption::ixPrimary : db::TIndexOption::ixUnique});
        table.Open();
        for (const auto& row : rows) {
            table.Insert();
            // Values go in by position. A row may be shorter than the field list: {"Mail", "me"}
            // fills Site and UserName and leaves the rest unset. It must not be longer.
            for (size_t i = 0; i < row.size(); ++i)
                table.Fields()[static_cast<int>(i)].SetAsString(row[i]);
            table.Post();
        }
        table.Close();
    }
    // A new database, set up, with sites (Site, URL, Category) and categories (Code, Label).
    void populate(const std::vector<std::array<std::string, 3>>& sites,
                  const std::vector<std::pair<std::string, std::string>>& extraCategories) {
        create();
        modules.SetUpSchema();
        // SetUpSchema leaves the passwords table open, so Insert needs no Open here.
        TPasswordMod& passwords = modules.PasswordMod;
        for (const auto& [site, url, category] : sites) {
            passwords.Insert();
            passwords.SetSite(site);
            passwords.SetURL(url);
            passwords.SetCategory(category);
            passwords.Post();
        }
        passwords.Close();
        // A site may carry a code that has no category: banana is stored under 01 in a test that
        // adds no categories.
        test::addCategories(modules, extraCategories);
    }
    // Column of every row of an open dataset.
    static std::vector<std::string> column(db::TDataSet& dataSet, const std::string& field) {
        std::vector<std::string> values;
        // Rewinds first and leaves the dataset at its end, so a caller that needs a current row
        // must find it again.
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
            values.push_back(dataSet.FieldByName(field).AsString());
        return values;
    }
    std::vector<std::string> categories() {
        std::vector<std::string> rows;
        TCategoryTMod& categories = modules.CategoryTMod;
        // Clears any index chosen earlier, so that it does not decide the order of the rows read.
        categories.SetIndexFieldNames("");
        categories.Open();
        for (categories.DataSet().First(); !categories.DataSet().Eof(); categories.DataSet().Next())
            rows.push_back(categories.Code() + "=" + categories.LabelTxt());
        categories.Close();
        return rows;
    }

    // Declared before modules, so the modules are destroyed first, while the folder still exists.
    test::TempDir folder;
    TDataModules modules;
};

TEST_F(DataModulesTest, ANewDatabaseGetsBothTablesAndOneReservedCategory) {
    create();
    modules.SetUpSchema();
    EXPECT_TRUE(modules.PasswordMod.Active());
    modules.PasswordMod.Insert();
    modules.PasswordMod.SetSite("Bank");
    modules.PasswordMod.Post();
    modules.PasswordMod.Close();
    EXPECT_EQ(categories(), std::vector<std::string>{"00=None"});

    // The next login finds everything in place and adds nothing.
    modules.DataMod.Close();
    modules.DataMod.Open();
    modules.SetUpSchema();
    EXPECT_EQ(categories(), std::vector<std::string>{"00=None"});
    modules.PasswordMod.SetIndexFieldNames("Site");
    EXPECT_TRUE(modules.PasswordMod.FindKey("Bank"));
    EXPECT_FALSE(modules.PasswordMod.FindKey("Shop"));

    // Site is a unique key, so the second Bank is refused at Post and not at Insert. The refused
    // record stays pending until Cancel drops it.
    modules.PasswordMod.Insert();
    modules.PasswordMod.SetSite("Bank");
    EXPECT_THROW(modules.PasswordMod.Post(), Exception);
    modules.PasswordMod.ABSPasswordTbl.Cancel();
}

TEST_F(DataModulesTest, AnOlderPasswordsTableIsUpgradedWithEverySiteInNone) {
    create();
    // This table has no Category field. The set-up has to add it, give both stored rows the code
    // 00 and keep their other values, which the user name of Mail confirms.
    makeTable("Passwords",
              {{"Site", 255}, {"UserName", 40}, {"Note", 255}, {"URL", 255}, {"Password", 40}},
              {{"Mail", "me"}, {"Bank", "you"}}, {{"Site_ndx", "Site"}});
    modules.SetUpSchema();
    TPasswordMod& sites = modules.PasswordMod;
    sites.Open();
    ASSERT_EQ(sites.ABSPasswordTbl.RecordCount(), 2);
    for (sites.ABSPasswordTbl.First(); !sites.ABSPasswordTbl.Eof(); sites.ABSPasswordTbl.Next())
        EXPECT_EQ(sites.Category(), "00") << sites.Site();
    EXPECT_TRUE(sites.FindKey("Mail"));
    EXPECT_EQ(sites.UserName(), "me");
}

TEST_F(DataModulesTest, AMissingLabelIndexIsAddedAndADuplicateLabelDoesNotStopTheLogin) {
    create();
    makeTable("Categories", {{"Label", 25}, {"Code", 2}}, {{"None", "00"}, {"Banks", "01"}},
              {{"Code_ndx", "Code"}});
    modules.SetUpSchema();
    EXPECT_TRUE(modules.CategoryTMod.ABSCategoryTbl.IndexDefs().Find("Label_ndx") != nullptr);

    // Another file whose categories already share a label.
    test::TempDir other;
    // The same modules move to a second file: they disconnect, take the new name and only then
    // create and connect.
    modules.DataMod.Close();
    modules.DataMod.SetDatabaseFileName(other.file("Data.abs"));
    create("");
    engine::TABSTable table;
    table.SetDatabaseName("ABSData");
    table.SetTableName("Categories");
    table.Fields().Add(std::make_unique<db::TStringField>("Label", 25));
    table.Fields().Add(std::make_unique<db::TStringField>("Code", 2));
    table.CreateTable();
    table.Open();
    for (const char* code : {"01", "02"}) {
        table.Insert();
        table.FieldByName("Label").SetAsString("Same");
        table.FieldByName("Code").SetAsString(code);
        table.Post();
    }
    table.Close();
    // Two rows labelled Same cannot share an index of unique labels. The set-up has to get past
    // that and still open the passwords table.
    EXPECT_NO_THROW(modules.SetUpSchema());
    EXPECT_TRUE(modules.PasswordMod.Active());
    // A categories table that already has rows gets no reserved category: 00=None is not among
    // them.
    EXPECT_EQ(categories(), (std::vector<std::string>{"01=Same", "02=Same"}));
}

TEST_F(DataModulesTest, FindLabelMatchesCaseAndAddFieldOnlyText) {
    create();
    modules.SetUpSchema();
    TCategoryTMod& categories = modules.CategoryTMod;
    categories.Open();
    EXPECT_TRUE(categories.FindLabel("None"));
    EXPECT_EQ(categories.Code(), "00");
    // Case counts, which lets a category labelled none exist beside the reserved None, as in the
    // category query test.
    EXPECT_FALSE(categories.FindLabel("none"));
    categories.Close();

    try {
        modules.OldPasswordMod.AddField("Count", db::TFieldType::ftInteger, 0, false);
        FAIL() << "an integer field was added";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), "Unknown field type to translate!");
    }
}

TEST_F(DataModulesTest, AWrongPasswordFailsTheConnect) {
    create("right");
    modules.DataMod.Close();
    EXPECT_FALSE(modules.DataMod.Connected());
    modules.DataMod.SetPassword("wrong");
    EXPECT_THROW(modules.DataMod.Open(), Exception);
    // A refused connect leaves the module disconnected but usable: the right password then
    // connects without a new module.
    EXPECT_FALSE(modules.DataMod.Connected());
    modules.DataMod.SetPassword("right");
    modules.DataMod.Open();
    EXPECT_TRUE(modules.DataMod.Connected());
}

TEST_F(DataModulesTest, AllSitesAreOrderedBySiteAndFindSiteMatchesExactly) {
    populate({{"cherry", "", "00"}, {"Apple", "a.example", "00"}, {"banana", "", "01"}}, {});
    TAllSitesMod& all = modules.AllSitesMod;
    std::vector<std::string> events;
    all.AllSitesQryAfterOpen = [&](db::TDataSet&) { events.push_back("open"); };
    // Reads the site while the query is closing, which shows that the current row is still there
    // at that point.
    all.AllSitesQryBeforeClose = [&](db::TDataSet&) { events.push_back("closing:" + all.Site()); };
    all.AllSitesQryAfterClose = [&](db::TDataSet&) { events.push_back("closed"); };
    all.QueryAfterScroll = [&](db::TDataSet&) { events.push_back("scroll:" + all.Site()); };
    all.Open();
    EXPECT_EQ(all.RecordCount(), 3);
    EXPECT_EQ(all.ABSAllSitesQry.SQL(),
              (std::vector<std::string>{"Select * from Passwords", "  order by site"}));
    EXPECT_EQ(column(all.DataSet(), "Site"),
              (std::vector<std::string>{"Apple", "banana", "cherry"}));

    const struct {
        const char* site;
        bool found;
        // A hit makes the site current with Eof false. A miss runs to the end, where the last row
        // stays current: looking for apple passes Apple, ends on cherry and leaves Eof true.
        const char* currentAfter;
    } cases[] = {{"banana", true, "banana"},
                 {"banana", true, "banana"}, // already current: no move
                 {"Apple", true, "Apple"},
                 {"apple", false, "cherry"},
                 {"", false, "cherry"}};
    for (const auto& row : cases) {
        events.clear();
        EXPECT_EQ(all.FindSite(row.site), row.found) << row.site;
        EXPECT_EQ(all.Site(), row.currentAfter) << row.site;
        EXPECT_EQ(all.DataSet().Eof(), !row.found) << row.site;
    }
    // Brings the query back from the end, so that the close below reports Apple and not cherry.
    EXPECT_TRUE(all.FindSite("Apple"));
    EXPECT_EQ(all.URL(), "a.example");
    EXPECT_THROW(all.DataSet().Edit(), Exception);

    events.clear();
    all.Close();
    EXPECT_EQ(events, (std::vector<std::string>{"closing:Apple", "closed"}));
    all.Open();
    // Entries 0 and 1 come from the close, so entry 2 is the first event of the reopening. at
    // throws if nothing was logged there.
    EXPECT_EQ(events.at(2), "open");
}

TEST_F(DataModulesTest, CategoryQueryShowsTheReservedCategoryAsAllSites) {
    populate({}, {{"01", "none"}, {"02", "Work"}, {"03", "banks"}});
    TCategoryQMod& query = modules.CategoryQMod;
    query.Open();
    ASSERT_EQ(query.RecordCount(), 4);
    std::vector<std::string> rows;
    for (; !query.Eof(); query.Next())
        rows.push_back(std::to_string(query.RecNo()) + ":" + query.Code() + "=" + query.LabelTxt() +
                       "/" + query.ABSCategoryQryLabelText->AsString());
    query.Close();
    // LabelTxt gives the stored label and LabelText the one to show. They differ for code 00
    // alone: None is shown as All Sites, while 01=none keeps its own text.
    EXPECT_EQ(rows, (std::vector<std::string>{"1:03=banks/banks", "2:01=none/none",
                                              "3:00=None/All Sites", "4:02=Work/Work"}));
    EXPECT_FALSE(query.ABSCategoryQryCode->Visible());
    EXPECT_EQ(query.ABSCategoryQryLabelText->DisplayLabel(), "Categories");
}

TEST_F(DataModulesTest, RunTimeStatementsTakeTheirValuesAsParameters) {
    populate({{"Bank", "", "01"}, {"Mail", "", "00"}, {"Shop", "", "01"}}, {{"01", "Money"}});
    TRunTimeMod& runTime = modules.RunTimeMod;
    runTime.SetSQLText("Select * from passwords where Category = :Code");
    // Parameter names ignore case: code fills :Code.
    runTime.Params().ParamByName("code").SetAsString("01");
    runTime.Open();
    EXPECT_EQ(runTime.RecordCount(), 2);
    EXPECT_EQ(runTime.Fields(0).FieldName(), "Site");
    runTime.Close();

    runTime.SetSQLText("Update Passwords set Category = :Code where Site = :Site");
    runTime.Params().ParamByName("Code").SetAsString("01");
    // A quote in a value stays part of the value.
    runTime.Params().ParamByName("Site").SetAsString("Mail' or '1'='1");
    // Pasted between quotes in the statement, this value would make the condition true for all
    // three sites. As a parameter it is compared whole with each site name and matches none.
    runTime.ExecSQL();
    EXPECT_EQ(runTime.ABSRunTimeQry.RowsAffected(), 0);
    // Only Site is set again; Code keeps 01 from the first run.
    runTime.Params().ParamByName("Site").SetAsString("Mail");
    runTime.ExecSQL();
    EXPECT_EQ(runTime.ABSRunTimeQry.RowsAffected(), 1);
    EXPECT_FALSE(runTime.Active());

    TCatLabelMod& labels = modules.CatLabelMod;
    labels.Open();
    EXPECT_EQ(column(labels.DataSet(), "Site"), (std::vector<std::string>{"Bank", "Mail", "Shop"}));
    // Mail was moved to 01 above, so it now has the label Money like the other two.
    EXPECT_EQ(column(labels.DataSet(), "Label"),
              (std::vector<std::string>{"Money", "Money", "Money"}));
    labels.Close();

    TExportMod& exported = modules.ExportMod;
    exported.Open();
    std::vector<std::string> fields;
    for (int i = 0; i < exported.DataSet().FieldCount(); ++i)
        fields.push_back(exported.DataSet().Fields()[i].FieldName());
    EXPECT_EQ(fields, (std::vector<std::string>{"Site", "UserName", "Note", "URL", "Password",
                                                "Category"}));
    EXPECT_EQ(column(exported.DataSet(), "Site").front(), "Bank");
    exported.Close();
}

} // namespace
} // namespace korvane
