#include "engine/api/IndexCollation.h"

#include "ApiFixture.h"
#include "engine/api/ABSEngineError.h"
#include "engine/api/DatabaseCheck.h"
#include "engine/errors/RecordErrors.h"
#include "platform/os/Collation.h"

namespace korvane::engine::test {
namespace {

// Swedish sorts Ä and Ö after Z; German and the root order put them with A and O. A primary
// index filled under one is out of order under the others.
const std::vector<std::string> kSites{"Ärlig", "Zebra", "Apple", "Öl", "Oslo", "Bank", "Åre"};

class IndexCollationTest : public ApiFixture {
protected:
    void SetUp() override {
        setCollationLocale("sv_SE");
        database.SetPassword("pw");
        database.CreateDatabase();
        auto sites = table("Sites", {{"Site", 255}, {"Note", 40}});
        sites->CreateTable();
        sites->AddIndex("Site_ndx", "Site", db::TIndexOptions{db::TIndexOption::ixPrimary});
        sites->Open();
        for (const std::string& site : kSites) {
            sites->Insert();
            sites->FieldByName("Site").SetAsString(site);
            sites->Post();
        }
        sites->Close();
        database.Close();
    }
    void TearDown() override { setCollationLocale("en_US"); }

    std::unique_ptr<TABSTable> sitesBySite() {
        auto sites = table("Sites");
        sites->SetIndexFieldNames("Site");
        sites->Open();
        return sites;
    }
};

TEST_F(IndexCollationTest, AnotherLocaleIsNoticedAndTheIndexesRebuiltOnOpen) {
    for (const char* locale : {"de_DE", "C"}) {
        SCOPED_TRACE(locale);
        setCollationLocale(locale);
        {
            // A read-only open cannot rebuild: it shows what the writable open mends.
            TABSDatabase reader;
            reader.SetDatabaseName("Reader");
            reader.SetDatabaseFileName(path());
            reader.SetPassword("pw");
            reader.SetReadOnly(true);
            reader.Open();
            EXPECT_FALSE(TextIndexesInOrder(reader));
        }
        auto sites = sitesBySite();
        EXPECT_TRUE(TextIndexesInOrder(database));
        for (const std::string& site : kSites)
            EXPECT_TRUE(sites->FindKey({site})) << site;
        sites->Insert();
        sites->FieldByName("Site").SetAsString("Ärlig");
        try {
            sites->Post();
            ADD_FAILURE() << "a second Ärlig was posted";
        } catch (const EABSEngineError& e) {
            EXPECT_NE(e.Message().find("C_PK$Site"), std::string::npos) << e.Message();
        }
        sites->Cancel();
        EXPECT_EQ(sites->RecordCount(), static_cast<int>(kSites.size()));
        EXPECT_EQ(CheckDatabase(database), std::vector<std::string>{});
        sites->Close();
        database.Close();
        setCollationLocale("sv_SE"); // back to where the vault was filled, for the next locale
        database.Open();
        database.Close();
    }
}

TEST_F(IndexCollationTest, RebuildKeepsTheDefinitionsAndConstraints) {
    setCollationLocale("de_DE");
    database.Open();
    auto before = database.OpenTableData("Sites")->Definitions();
    RebuildTextIndexes(database);
    auto after = database.OpenTableData("Sites")->Definitions();
    ASSERT_EQ(after.indexes.size(), before.indexes.size());
    EXPECT_EQ(after.indexes[0].name, "Site_ndx");
    EXPECT_EQ(after.indexes[0].objectId, before.indexes[0].objectId);
    EXPECT_EQ(after.constraints.size(), before.constraints.size());
    EXPECT_EQ(CheckDatabase(database), std::vector<std::string>{});
}

} // namespace
} // namespace korvane::engine::test
