/*
 * Replays the table set-up that follows a login: on a new file, again on the file it produced, and
 * on a file whose Passwords table has no Category field. Two components reach the same Passwords
 * table. passwordTbl carries the full field list and so fails to open on an older table, while
 * oldPasswordTbl carries none, can open it, and adds the column. The Categories table comes after
 * that, with its reserved row inserted just when the table is created.
 */
#include "ApiFixture.h"
#include "engine/api/DatabaseCheck.h"
#include "platform/os/Collation.h"

namespace korvane::engine::test {
namespace {

using FieldList = std::vector<std::pair<std::string, int>>;
// Category has to stay last: the upgrade test builds the older table by dropping the final entry
// of this list.
const FieldList kPasswordFields = {{"Site", 255}, {"UserName", 40}, {"Note", 255},
                                   {"URL", 255},  {"Password", 40}, {"Category", 2}};
const FieldList kCategoryFields = {{"Label", 25}, {"Code", 2}};

// The data modules' components and the set-up they run after every login.
class KorvaneSchemaTest : public ApiFixture {
protected:
    void SetUp() override {
        // Set before any index is built, because text indexes are kept in the order of the
        // collation in force when they are filled.
        setCollationLocale("en_US");
        database.SetMaxConnections(500);
        database.CreateDatabase();
        // ChangePassword refuses an open database, so it has to come between CreateDatabase, which
        // leaves the component closed, and Open.
        database.ChangePassword("master");
        database.Open();
        passwordTbl = table("Passwords", kPasswordFields);
        // Without a field list the component takes its fields from the file, so it opens a
        // Passwords table with or without Category.
        oldPasswordTbl = table("Passwords");
        categoryTbl = table("Categories", kCategoryFields);
    }

    // The schema set-up, step by step as the connection module does it. The two SQL
    // statements it runs are done here through the table component.
    void schemaSetUp() {
        if (!passwordTbl->Exists()) {
            passwordTbl->CreateTable();
            passwordTbl->AddIndex("Site_ndx", "Site", {db::TIndexOption::ixPrimary});
        }
        passwordTbl->SetIndexFieldNames("Site");
        try {
            // The persistent fields must exist in the table. An older table lacks Category, so
            // this open throws and the handler does the upgrade.
            passwordTbl->Open();
        } catch (const Exception&) {
            if (oldPasswordTbl->Exists()) {
                oldPasswordTbl->SetIndexFieldNames("Site");
                oldPasswordTbl->Open();
                oldPasswordTbl->Close();
                oldPasswordTbl->RestructureFieldDefs().Add("Category",
                                                           TABSAdvancedFieldType::aftString, 2);
                std::string log;
                // ASSERT_TRUE returns from schemaSetUp alone; the test that called it records the
                // failure but runs on.
                ASSERT_TRUE(oldPasswordTbl->RestructureTable(log)) << log;
                // "Update Passwords set Category = '00'"
                oldPasswordTbl->Open();
                // The added column is null in the existing rows, so each one is given the reserved
                // code. The walk follows the Site index and changes Category only, so posting does
                // not move a row within the order being walked.
                for (oldPasswordTbl->First(); !oldPasswordTbl->Eof(); oldPasswordTbl->Next()) {
                    oldPasswordTbl->Edit();
                    oldPasswordTbl->FieldByName("Category").SetAsString("00");
                    oldPasswordTbl->Post();
                }
                oldPasswordTbl->Close();
                passwordTbl->Open();
                // After an upgrade passwordTbl is left closed, whereas the normal path leaves it
                // open. A caller has to know which path ran before it uses the table.
                passwordTbl->Close();
            }
        }
        if (categoryTbl->Exists()) {
            try {
                // On a later login Label_ndx is already there, so this throws and the set-up
                // carries on.
                categoryTbl->AddIndex("Label_ndx", "Label", {db::TIndexOption::ixUnique});
            } catch (const Exception&) {
                // The category module ignores every error here.
            }
            categoryTbl->SetIndexFieldNames("Label");
            categoryTbl->SetFiltered(false);
            categoryTbl->Open();
            categoryTbl->Close();
            // Returning here keeps a repeated set-up from inserting category '00' again, which the
            // unique index on Code would refuse.
            return;
        }
        categoryTbl->CreateTable();
        categoryTbl->AddIndex("Code_ndx", "Code", {db::TIndexOption::ixUnique});
        categoryTbl->SetIndexFieldNames("Code");
        categoryTbl->AddIndex("Label_ndx", "Label", {db::TIndexOption::ixUnique});
        categoryTbl->SetIndexFieldNames("Label");
        categoryTbl->SetFiltered(false);
        categoryTbl->Open();
        categoryTbl->Close();
        if (categoryTbl->Exists()) {
            // "Insert into Categories (Code, Label) values ('00', 'None')"
            categoryTbl->Open();
            categoryTbl->Insert();
            categoryTbl->FieldByName("Code").SetAsString("00");
            categoryTbl->FieldByName("Label").SetAsString("None");
            categoryTbl->Post();
            categoryTbl->Close();
        }
    }

    // Needs passwordTbl to be open. An empty category leaves the field unset instead of storing an
    // empty text.
    void addSite(const std::string& site, const std::string& category) {
        passwordTbl->Insert();
        passwordTbl->FieldByName("Site").SetAsString(site);
        passwordTbl->FieldByName("Password").SetAsString("pw of " + site);
        if (!category.empty())
            passwordTbl->FieldByName("Category").SetAsString(category);
        passwordTbl->Post();
    }

    std::unique_ptr<TABSTable> passwordTbl, oldPasswordTbl, categoryTbl;
};

TEST_F(KorvaneSchemaTest, SetUpOnANewDatabaseBuildsBothTablesAndTheReservedCategory) {
    schemaSetUp();
    EXPECT_TRUE(passwordTbl->Active());
    addSite("Bank", "00");
    addSite("Mail", "00");
    passwordTbl->Close();

    categoryTbl->SetIndexFieldNames("Code");
    categoryTbl->Open();
    EXPECT_EQ(categoryTbl->RecordCount(), 1);
    EXPECT_EQ(categoryTbl->FieldByName("Label").AsString(), "None");
    EXPECT_EQ(categoryTbl->IndexDefs().Count(), 2);
    categoryTbl->Insert();
    // The code is new and just the label repeats, so the violation has to come from the constraint
    // on Label.
    categoryTbl->FieldByName("Code").SetAsString("01");
    categoryTbl->FieldByName("Label").SetAsString("None");
    try {
        categoryTbl->Post();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Database Engine Error # -8 Constraint unique 'C_Unique$Label' "
                               "violated. Duplicate found. - Native error: 30320");
    }
    categoryTbl->Cancel();
    categoryTbl->Close();
    EXPECT_TRUE(CheckDatabase(database).empty());

    // The next login: the same set-up finds everything in place.
    database.Close();
    database.Open();
    schemaSetUp();
    EXPECT_TRUE(passwordTbl->Active());
    EXPECT_EQ(passwordTbl->RecordCount(), 2);
    passwordTbl->Close();
    std::vector<std::string> problems = CheckDatabase(database);
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty vector.
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST_F(KorvaneSchemaTest, SetUpUpgradesAPasswordsTableWithoutCategory) {
    auto older = table("Passwords", FieldList(kPasswordFields.begin(), kPasswordFields.end() - 1));
    older->CreateTable();
    older->AddIndex("Site_ndx", "Site", {db::TIndexOption::ixPrimary});
    older->Open();
    for (const char* site : {"Bank", "Mail", "Shop"}) {
        older->Insert();
        older->FieldByName("Site").SetAsString(site);
        older->Post();
    }
    older->Close();

    schemaSetUp();
    passwordTbl->Open();
    EXPECT_EQ(passwordTbl->RecordCount(), 3);
    for (passwordTbl->First(); !passwordTbl->Eof(); passwordTbl->Next())
        EXPECT_EQ(passwordTbl->FieldByName("Category").AsString(), "00");
    // Finding a key shows that the Site index came through the restructuring along with the rows.
    EXPECT_TRUE(passwordTbl->FindKey({"Mail"}));
    passwordTbl->Close();
    std::vector<std::string> problems = CheckDatabase(database);
    EXPECT_TRUE(problems.empty()) << problems.front();
}

} // namespace
} // namespace korvane::engine::test
