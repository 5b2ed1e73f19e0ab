#include "korvane/data/DataModules.h"

#include "platform/os/Collation.h"
#include "platform/os/Exception.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

class DataModulesTest : public testing::Test {
protected:
    DataModulesTest() {
        setCollationLocale("en_US");
        modules.SetDatabaseFileName(folder.file("Data.abs"));
    }
    // A new database under password, connected.
    void create(const std::string& password = "master") {
        modules.CreateDatabase();
        EXPECT_TRUE(modules.ChangePassword(password));
        modules.SetPassword(password);
        modules.Open();
    }
    // A table "name" with text fields of the given sizes, with rows.
    void makeTable(const std::string& name, std::vector<std::pair<std::string, int>> fields,
                   const std::vector<std::vector<std::string>>& rows,
                   const std::vector<std::pair<std::string, std::string>>& uniqueIndexes) {
        engine::TABSTable table;
        table.SetDatabaseName("ABSData");
        table.SetTableName(name);
        for (const auto& [field, size] : fields)
            table.Fields().Add(std::make_unique<db::TStringField>(field, size));
        table.CreateTable();
        for (const auto& [index, field] : uniqueIndexes)
            table.AddIndex(
                index, field,
                {index == "Site_ndx" ? db::TIndexOption::ixPrimary : db::TIndexOption::ixUnique});
        table.Open();
        for (const auto& row : rows) {
            table.Insert();
            for (size_t i = 0; i < row.size(); ++i)
                table.Fields()[static_cast<int>(i)].SetAsString(row[i]);
            table.Post();
        }
        table.Close();
    }
    std::vector<std::string> categories() {
        std::vector<std::string> rows;
        TCategoryTMod& categories = modules.CategoryTMod;
        categories.SetIndexFieldNames("");
        categories.Open();
        for (categories.DataSet().First(); !categories.DataSet().Eof(); categories.DataSet().Next())
            rows.push_back(categories.Code() + "=" + categories.LabelTxt());
        categories.Close();
        return rows;
    }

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
    modules.Close();
    modules.Open();
    modules.SetUpSchema();
    EXPECT_EQ(categories(), std::vector<std::string>{"00=None"});
    modules.PasswordMod.SetIndexFieldNames("Site");
    EXPECT_TRUE(modules.PasswordMod.FindKey("Bank"));
    EXPECT_FALSE(modules.PasswordMod.FindKey("Shop"));

    modules.PasswordMod.Insert();
    modules.PasswordMod.SetSite("Bank");
    EXPECT_THROW(modules.PasswordMod.Post(), Exception);
    modules.PasswordMod.ABSPasswordTbl.Cancel();
}

TEST_F(DataModulesTest, AnOlderPasswordsTableIsUpgradedWithEverySiteInNone) {
    create();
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
    modules.Close();
    modules.SetDatabaseFileName(other.file("Data.abs"));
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
    EXPECT_NO_THROW(modules.SetUpSchema());
    EXPECT_TRUE(modules.PasswordMod.Active());
    EXPECT_EQ(categories(), (std::vector<std::string>{"01=Same", "02=Same"}));
}

TEST_F(DataModulesTest, FindLabelMatchesCaseAndAddFieldOnlyText) {
    create();
    modules.SetUpSchema();
    TCategoryTMod& categories = modules.CategoryTMod;
    categories.Open();
    EXPECT_TRUE(categories.FindLabel("None"));
    EXPECT_EQ(categories.Code(), "00");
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
    modules.Close();
    EXPECT_FALSE(modules.Connected());
    modules.SetPassword("wrong");
    EXPECT_THROW(modules.Open(), Exception);
    EXPECT_FALSE(modules.Connected());
    modules.SetPassword("right");
    modules.Open();
    EXPECT_TRUE(modules.Connected());
}

} // namespace
} // namespace korvane
