// After the database closes, no deciphered copy of a site's password is left in the
// process's readable memory.
#include "tests/support/MemoryScan.h"

#include "ApiFixture.h"
#include "engine/api/ABSQuery.h"
#include "platform/os/Secret.h"

#include <vector>

namespace korvane::engine::test {
namespace {

using korvane::test::makeCanary;

TEST_F(ApiFixture, NoCopyOfAPasswordOutlivesTheClosedDatabase) {
    // A short password lives inside its string, a long one in a buffer of its own; one that
    // is not plain ASCII is stored converted to the code page, through a text of its own.
    std::vector<std::string> passwords(3);
    makeCanary(passwords[0], 'K', 6, 3);
    makeCanary(passwords[1], 'a', 26, 1);
    makeCanary(passwords[2], 'A', 20, 1);
    std::string stored = passwords[2];
    passwords[2] += "\xC3\xA9"; // e acute in UTF-8
    stored += '\xE9';           // and as the file holds it
    const char* siteNames[] = {"bank", "mail", "shop"};
    database.SetPassword("master");
    database.CreateDatabase();
    {
        auto sites = table("Sites", {{"Site", 40}, {"Password", 60}});
        sites->CreateTable();
        // Ordered by an index, the query packs the stored rows.
        sites->AddIndex("Site_ndx", "Site", db::TIndexOptions{db::TIndexOption::ixPrimary});
        sites->Open();
        for (size_t i = 0; i < passwords.size(); ++i) {
            const std::string& password = passwords[i];
            sites->Insert();
            sites->FieldByName("Site").SetAsString(siteNames[i]);
            sites->FieldByName("Password").SetAsString(password);
            sites->Post();
        }
        sites->Close();
        database.Close();
        database.Open();
        sites->Open();
        for (const auto& password : passwords) {
            std::string read = sites->FieldByName("Password").AsString();
            EXPECT_EQ(read, password);
            wipeSecret(read);
            sites->Next();
        }
        sites->Close();
        // The program's all-sites query reads them as rows of a result.
        TABSQuery all;
        all.SetDatabaseName(database.DatabaseName());
        all.SetSQLText("select * from Sites order by Site");
        all.Open();
        for (const auto& password : passwords) {
            std::string read = all.FieldByName("Password").AsString();
            EXPECT_EQ(read, password);
            wipeSecret(read);
            all.Next();
        }
        all.Close();
    }
    database.Close();
    passwords.push_back(std::move(stored));
    const std::vector<std::string> needles = korvane::test::takeAsNeedles(passwords, false);
    const std::vector<int> found = korvane::test::occurrencesInMemory(needles);
    for (size_t i = 0; i < needles.size(); ++i)
        EXPECT_EQ(found[i], 1) << needles[i].size() << " characters";
}

} // namespace
} // namespace korvane::engine::test
