/*
 * Checks that text indexes follow the collation in force. An index filled under one locale can be
 * out of order under another, so a writable open checks the indexes and rebuilds them, unless a
 * memo kept outside the file vouches for this very file under this collation. The fixture fills a
 * vault in Swedish order and closes it; tests then switch the locale before opening, since the
 * check belongs to the open. Locale and memo folder are set for the whole process, so the TearDown
 * methods reset them.
 */
#include "engine/api/IndexCollation.h"

#include "ApiFixture.h"
#include "engine/api/ABSEngineError.h"
#include "engine/api/DatabaseCheck.h"
#include "engine/api/IndexOrderMemo.h"
#include "engine/errors/NativeErrors.h"
#include "engine/storage/FileRegions.h"
#include "platform/os/Collation.h"
#include "tests/engine/api/SitesVault.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>

namespace korvane::engine::test {
namespace {

// Swedish sorts Ä and Ö after Z; German and the root order put them with A and O. A primary
// index filled under one is out of order under the others.
const std::vector<std::string> kSites{"Ärlig", "Zebra", "Apple", "Öl", "Oslo", "Bank", "Åre"};

class IndexCollationTest : public ApiFixture {
protected:
    void SetUp() override {
        // Has to precede the first row: the index is filled as Apple, Bank, Oslo, Zebra, Åre,
        // Ärlig, Öl, whereas German order wants Apple, Åre, Ärlig, Bank, Öl, Oslo, Zebra.
        setCollationLocale("sv_SE");
        database.SetPassword("pw");
        database.CreateDatabase();
        auto sites = table("Sites", {{"Site", 255}, {"Note", 40}});
        sites->CreateTable();
        sites->AddIndex("Site_ndx", "Site", db::TIndexOptions{db::TIndexOption::ixPrimary});
        sites->Open();
        addSites(*sites, kSites);
        sites->Close();
        database.Close();
    }
    void TearDown() override { setCollationLocale("en_US"); }

    std::unique_ptr<TABSTable> sitesBySite() {
        auto sites = table("Sites");
        sites->SetIndexFieldNames("Site");
        // Opens the closed `database` as well, and so sets off the check and rebuild.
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
        // A search steers by comparing keys, so in an index left in the old order some sites could
        // be missed, and the duplicate posted below could slip in unnoticed.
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
    // The open has already put the index in German order, so this compares the definitions around
    // a further, explicit rebuild. An unchanged objectId shows that the index keeps its identity
    // when it is refilled.
    auto before = database.OpenTableData("Sites")->Definitions();
    RebuildTextIndexes(database);
    auto after = database.OpenTableData("Sites")->Definitions();
    ASSERT_EQ(after.indexes.size(), before.indexes.size());
    EXPECT_EQ(after.indexes[0].name, "Site_ndx");
    EXPECT_EQ(after.indexes[0].objectId, before.indexes[0].objectId);
    EXPECT_EQ(after.constraints.size(), before.constraints.size());
    EXPECT_EQ(CheckDatabase(database), std::vector<std::string>{});
}

// The memo of a file's index order, kept outside the file, lets an open skip the check.
class IndexOrderMemoTest : public IndexCollationTest {
protected:
    void SetUp() override {
        // Runs before the memo folder is set, so filling the vault leaves no memo there.
        IndexCollationTest::SetUp();
        std::filesystem::create_directory(memoFolder());
        setIndexOrderMemoFolder(memoFolder());
    }
    void TearDown() override {
        setIndexOrderMemoFolder({});
        IndexCollationTest::TearDown();
    }
    std::string memoFolder() const { return dir.file("memo"); }

    FileStamp stamp() const {
        return File::open(path(), FileAccess::Read, FileShare::Shared).stamp();
    }
    // Read from the file itself: a reader connection of this process would share the
    // writable file another connection has open.
    int32_t state() const {
        uint8_t header[TABSDBHeader::kSize];
        File::open(path(), FileAccess::Read, FileShare::Shared).readAt(header, sizeof header, 0);
        return TABSDBHeader::read(header).state;
    }
};

TEST_F(IndexOrderMemoTest, OnlyTheSameFileUnchangedUnderTheSameCollationSkipsTheCheck) {
    // The vault is in Swedish order; each case opens it in German order, where its index is
    // out of order, after a memo saying otherwise. A skipped check leaves the index as it is,
    // a check rebuilds it.
    struct Case {
        const char* name;
        std::function<void()> plant;
        bool skipped;
    };
    const auto remember = [](FileStamp stamp, int32_t state) { rememberIndexOrder(stamp, state); };
    const std::vector<Case> cases{
        {"unchanged", [&] { remember(stamp(), state()); }, true},
        {"written since",
         [&] {
             FileStamp earlier = stamp();
             // One nanosecond off is enough: the memo holds only for an exact match.
             --earlier.modifiedNs;
             remember(earlier, state());
         },
         false},
        {"another size",
         [&] {
             FileStamp other = stamp();
             other.size += 4096;
             remember(other, state());
         },
         false},
        {"another commit count", [&] { remember(stamp(), state() - 1); }, false},
        {"another file",
         [&] {
             FileStamp other = stamp();
             ++other.inode;
             remember(other, state());
         },
         false},
        {"another collation",
         [&] {
             // A memo is made for the collation in force, so the locale goes to Swedish around the
             // call. What the memo says is even true there, but it must not count for the German
             // open.
             setCollationLocale("sv_SE");
             remember(stamp(), state());
             setCollationLocale("de_DE");
         },
         false},
        {"no memo folder",
         [&] {
             remember(stamp(), state());
             setIndexOrderMemoFolder({});
         },
         false},
        {"damaged memo",
         [&] {
             remember(stamp(), state());
             // One byte appended to a fitting memo must make it count for nothing.
             for (const auto& memo : std::filesystem::directory_iterator(memoFolder()))
                 std::ofstream(memo.path(), std::ios::app) << "x";
         },
         false},
    };
    // A case that rebuilds mends the file, so each case starts from a copy still in Swedish order.
    // The memo folder is emptied too, so that no memo of an earlier case is found.
    const std::string pristine = dir.file("Pristine.abs");
    std::filesystem::copy_file(path(), pristine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::copy_file(pristine, path(),
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove_all(memoFolder());
        std::filesystem::create_directory(memoFolder());
        setIndexOrderMemoFolder(memoFolder());
        setCollationLocale("de_DE");
        // Comes last before the open, because it stamps the file just copied and relies on the
        // German locale just set.
        c.plant();
        database.Open();
        // Out of order means skipped: for "unchanged" the memo is believed, the Swedish order
        // stays and the result is false; in the other cases the rebuild makes it true.
        EXPECT_EQ(TextIndexesInOrder(database), !c.skipped);
        database.Close();
        setIndexOrderMemoFolder(memoFolder());
    }
}

TEST_F(IndexOrderMemoTest, OnlyTheNewestMemosAreKept) {
    namespace fs = std::filesystem;
    const auto now = fs::file_time_type::clock::now();
    const std::size_t planted = kKeptIndexOrderMemos + 4;
    for (std::size_t i = 0; i < planted; ++i) {
        const std::string memo = memoFolder() + "/index-order-1-" + std::to_string(i);
        std::ofstream(memo) << "old";
        // Times are set by hand, one second apart, since files written in quick succession may not
        // differ: number 0 is the oldest and planted - 1 the newest.
        fs::last_write_time(memo, now - std::chrono::hours(1) + std::chrono::seconds(i));
    }
    std::ofstream(memoFolder() + "/not a memo") << "kept";
    // Older than the planted memos, so it would be the first to go if age alone decided; it stays
    // because of its name.
    fs::last_write_time(memoFolder() + "/not a memo", now - std::chrono::hours(2));
    rememberIndexOrder(stamp(), state());

    EXPECT_TRUE(indexOrderRemembered(stamp(), state()));
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(memoFolder()))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left.size(), kKeptIndexOrderMemos + 1);
    EXPECT_TRUE(left.count("not a memo"));
    // The newest planted ones stay, the oldest go.
    EXPECT_TRUE(left.count("index-order-1-" + std::to_string(planted - 1)));
    // The new memo takes one of the kept places. With 4 planted beyond the limit, 4 + 1 = 5 go,
    // numbers 0 to 4.
    for (std::size_t i = 0; i < planted - kKeptIndexOrderMemos + 1; ++i)
        EXPECT_FALSE(left.count("index-order-1-" + std::to_string(i))) << i;
}

TEST_F(IndexOrderMemoTest, OnlyAConnectionThatSawNoOtherCommitRemembersItsOwn) {
    const auto remembered = [&] { return indexOrderRemembered(stamp(), state()); };
    database.Open();
    EXPECT_TRUE(remembered()) << "checked at the open";
    // The commit changes the file, so the memo from the open no longer fits. A fitting one is
    // there again after Close, as this connection saw no commit but its own.
    addSite("ABSData", "Nytt");
    EXPECT_FALSE(remembered()) << "the file changed since";
    database.Close();
    EXPECT_TRUE(remembered()) << "after this connection's own commit";

    // Each of two connections sees the other's commit: neither can vouch for the order.
    TABSDatabase other;
    other.SetDatabaseName("Other");
    other.SetDatabaseFileName(path());
    other.SetPassword("pw");
    database.Open();
    // Both are open before either commits, so each sees a commit that is not its own, and neither
    // close leaves a fitting memo.
    other.Open();
    addSite("ABSData", "Vårt");
    addSite("Other", "Deras");
    database.Close();
    EXPECT_FALSE(remembered());
    other.Close();
    EXPECT_FALSE(remembered());
    database.Open();
    EXPECT_TRUE(remembered()) << "checked again";
    database.Close();

    // A change made under one collation is in order under no other.
    setCollationLocale("de_DE");
    EXPECT_FALSE(remembered());
}

} // namespace
} // namespace korvane::engine::test
