// Conversions of legacy files made here through the legacy layer, each checked by opening
// the new Data.abs through the engine.
#include "engine/api/ABSDatabase.h"
#include "engine/api/ABSTable.h"
#include "engine/api/DatabaseCheck.h"
#include "legacy/tables/ContainerFiles.h"
#include "legacy/tables/IndexFile.h"
#include "legacy/tables/TLegacyDatabase.h"
#include "legacy/tables/TLegacyTable.h"
#include "migrava/Data.h"
#include "migrava/EngineDatabase.h"
#include "migrava/Main.h"
#include "platform/os/AutomaticBackups.h"
#include "platform/os/Collation.h"
#include "platform/os/Files.h"
#include "platform/os/LittleEndian.h"
#include "tests/engine/storage/MemoryFileSystem.h"
#include "tests/support/ScriptedUiServices.h"
#include "tests/support/TempDir.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane::migrava {
namespace {

using enum legacy::TLegacyFieldType;
using Row = std::vector<std::string>;
using Rows = std::vector<Row>;
using test::ScriptedUiServices;

const std::vector<legacy::TLegacyFieldDef> kOlderSiteFields = {
    {"Site", ftString, 255}, {"UserName", ftString, 40}, {"Note", ftString, 255},
    {"URL", ftString, 255},  {"Password", ftString, 40},
};
const std::vector<legacy::TLegacyFieldDef> kLastSiteFields = {
    {"Site", ftString, 255}, {"UserName", ftString, 40}, {"Note", ftString, 255},
    {"URL", ftString, 255},  {"Password", ftString, 40}, {"Category", ftString, 2},
};
const std::vector<legacy::TLegacyFieldDef> kCategoryFields = {{"Label", ftString, 25},
                                                              {"Code", ftString, 2}};

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file's bytes and modification time, to show that nothing wrote to it.
struct FileState {
    std::string bytes;
    std::filesystem::file_time_type modified;
    bool operator==(const FileState&) const = default;
};
FileState stateOf(const std::string& path) {
    return {contents(path), std::filesystem::last_write_time(path)};
}

// Points the temporary folder at a folder of the test's own while it lives.
class ScopedTemporaryFolder {
public:
    explicit ScopedTemporaryFolder(const std::string& folder) {
        if (const char* old = std::getenv("TMPDIR")) {
            old_ = old;
        }
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~ScopedTemporaryFolder() {
        if (old_) {
            ::setenv("TMPDIR", old_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

private:
    std::optional<std::string> old_;
};

class DataModTest : public ::testing::Test {
protected:
    DataModTest() {
        setCollationLocale("en_US");
        mod->SetDatabaseName(legacyPath);
        mod->SetPassword("Master pw");
    }

    // A legacy table in Data.edb under password, its rows inserted in the order given.
    void makeLegacyTable(const std::string& name,
                         const std::vector<legacy::TLegacyFieldDef>& fields, const Rows& rows,
                         std::uint8_t indexOptions = legacy::ixPrimary,
                         const std::string& password = "Master pw") {
        legacy::TLegacyDatabase db(std::make_shared<legacy::SingleFileContainerStore>());
        db.SetDatabaseName("Made");
        db.SetDatabaseFileName(legacyPath);
        db.SetPassword(password);
        legacy::TLegacyTable table;
        table.SetDatabaseName("Made");
        table.SetTableName(name);
        table.FieldDefs() = fields;
        table.CreateTable();
        const std::string key = name == "Categories" ? "Code" : "Site";
        table.AddIndex(key + "_ndx", key, indexOptions);
        table.Open();
        for (const Row& row : rows) {
            table.Insert();
            for (std::size_t i = 0; i < row.size(); ++i) {
                if (!row[i].empty()) {
                    table.Fields(static_cast<int>(i)).SetAsString(row[i]);
                }
            }
            table.Post();
        }
        db.Close();
    }

    // The legacy table's field names and its rows in key order, NULL as empty text.
    std::pair<Row, Rows> readLegacy(const std::string& name, const std::string& key) {
        legacy::TLegacyDatabase db(std::make_shared<legacy::SingleFileContainerStore>());
        db.SetDatabaseName("Made");
        db.SetDatabaseFileName(legacyPath);
        db.SetPassword("Master pw");
        legacy::TLegacyTable table;
        table.SetDatabaseName("Made");
        table.SetTableName(name);
        table.SetIndexFieldNames(key);
        table.Open();
        Row names;
        for (int i = 0; i < table.FieldCount(); ++i) {
            names.push_back(table.Fields(i).FieldName());
        }
        Rows rows;
        for (table.First(); !table.Eof(); table.Next()) {
            Row row;
            for (int i = 0; i < table.FieldCount(); ++i) {
                row.push_back(table.Fields(i).AsString());
            }
            rows.push_back(row);
        }
        db.Close();
        return {names, rows};
    }

    // Both tables of the new file through the engine, columns by name and rows in key
    // order; fails the test when the file does not pass the engine's check.
    struct NewFile {
        Row siteColumns, categoryColumns;
        Rows sites, categories;
    };
    NewFile readNew(const std::string& path, const std::string& password = "Master pw",
                    engine::DiskFileSystem& fs = engine::osFileSystem()) {
        engine::TABSDatabase db(fs);
        db.SetDatabaseName("Check");
        db.SetDatabaseFileName(path);
        db.SetPassword(password);
        db.SetSilentMode(true);
        db.Open();
        EXPECT_EQ(engine::CheckDatabase(db), std::vector<std::string>());
        NewFile file;
        auto read = [&](const std::string& name, const std::string& key, Row& columns, Rows& rows) {
            engine::TABSTable table;
            table.SetDatabaseName("Check");
            table.SetTableName(name);
            table.SetIndexFieldNames(key);
            table.Open();
            for (int i = 0; i < table.Fields().Count(); ++i) {
                columns.push_back(table.Fields()[i].FieldName());
            }
            for (table.First(); !table.Eof(); table.Next()) {
                Row row;
                for (int i = 0; i < table.Fields().Count(); ++i) {
                    row.push_back(table.Fields()[i].AsString());
                }
                rows.push_back(row);
            }
            table.Close();
        };
        read("Passwords", "Site", file.siteColumns, file.sites);
        read("Categories", "Code", file.categoryColumns, file.categories);
        db.Close();
        return file;
    }

    // A new file as an earlier conversion left it, with one site.
    void convertOnce(const Rows& sites) {
        makeLegacyTable("Passwords", kLastSiteFields, sites);
        makeLegacyTable("Categories", kCategoryFields, {{"None", "00"}});
        mod->Convert();
        ASSERT_EQ(mod->State(), dmsNormal);
    }

    void expectEmptyNewFile() {
        NewFile file = readNew(absPath);
        EXPECT_EQ(file.siteColumns,
                  (Row{"Site", "UserName", "Note", "URL", "Password", "Category"}));
        EXPECT_EQ(file.categoryColumns, (Row{"Label", "Code"}));
        EXPECT_TRUE(file.sites.empty());
        EXPECT_TRUE(file.categories.empty());
    }

    ScriptedUiServices ui;
    ui::ScopedUiServices scoped{ui};
    korvane::test::TempDir dir;
    std::string legacyPath = dir.file("Data.edb");
    std::string absPath = dir.file("Data.abs");
    std::string asidePath = dir.file("Data_.abs");
    std::string partialPath = dir.file("Data.abs.converting");
    std::unique_ptr<TDataMod> mod = std::make_unique<TDataMod>(std::make_unique<TEngineDatabase>());
};

TEST_F(DataModTest, DatabaseNameGivesBothPathsByExtension) {
    EXPECT_EQ(mod->ABSDatabaseName(), absPath);
    EXPECT_EQ(mod->LegacyDatabaseName(), legacyPath);
    EXPECT_EQ(mod->DatabaseName(), dir.file("Data"));
    mod->SetDatabaseName("/x/old.keys.EDB");
    EXPECT_EQ(mod->ABSDatabaseName(), "/x/old.keys.abs");
    EXPECT_EQ(mod->LegacyDatabaseName(), "/x/old.keys.edb");
    TDataMod fresh{std::make_unique<TEngineDatabase>()};
    EXPECT_EQ(fresh.DatabaseName(), "");
    EXPECT_FALSE(fresh.ForceConversion());
    EXPECT_EQ(fresh.State(), dmsNormal);
}

TEST_F(DataModTest, OlderLayoutIsUpgradedInAWorkingCopyNeverInTheUsersFile) {
    const Rows sites = {{"mail", "ann", "", "https://mail.example", "pw1"},
                        {"Bank", "", "pin on card", "", "pw2"},
                        {"Caf\xc3\xa9", "bob", "n", "u", "pw3"}};
    makeLegacyTable("Passwords", kOlderSiteFields, sites);
    const auto before = readLegacy("Passwords", "Site");
    const FileState original = stateOf(legacyPath);
    korvane::test::TempDir temporary;
    ScopedTemporaryFolder scopedTemporary(temporary.path());
    std::vector<int> progress;
    mod->OnProgress = [&](int percent) { progress.push_back(percent); };
    mod->Convert();
    EXPECT_EQ(mod->State(), dmsNormal);
    EXPECT_TRUE(ui.messages.empty());
    // Three sites and the category "None".
    EXPECT_EQ(progress, (std::vector<int>{25, 50, 75, 100}));

    // The user's file is as it was, still in the older layout; the copy is gone.
    EXPECT_TRUE(stateOf(legacyPath) == original);
    EXPECT_EQ(readLegacy("Passwords", "Site"), before);
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));

    NewFile file = readNew(absPath);
    Rows expected = before.second;
    for (Row& site : expected) {
        site.push_back("00");
    }
    EXPECT_EQ(file.sites, expected);
    EXPECT_EQ(file.categories, (Rows{{"None", "00"}}));
}

TEST_F(DataModTest, ReadOnlyLegacyFileInTheOlderLayoutStillConverts) {
    makeLegacyTable("Passwords", kOlderSiteFields, {{"mail", "ann", "", "", "pw"}});
    setReadOnly(legacyPath, true);
    mod->Convert();
    EXPECT_EQ(mod->State(), dmsNormal);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(readNew(absPath).sites, (Rows{{"mail", "ann", "", "", "pw", "00"}}));
}

TEST_F(DataModTest, LastLayoutIsCopiedAndTheLegacyFileNeverWritten) {
    const Rows sites = {{"mail", "ann", "", "https://mail.example", "pw1", "01"},
                        {"bank", "bob", "note", "", "pw2", "00"}};
    const Rows categories = {{"None", "00"}, {"Work", "01"}};
    makeLegacyTable("Passwords", kLastSiteFields, sites);
    makeLegacyTable("Categories", kCategoryFields, categories);
    const auto sitesBefore = readLegacy("Passwords", "Site");
    const FileState original = stateOf(legacyPath);

    mod->Convert();
    EXPECT_EQ(mod->State(), dmsNormal);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(stateOf(legacyPath) == original);
    NewFile file = readNew(absPath);
    EXPECT_EQ(file.sites, sitesBefore.second);
    EXPECT_EQ(file.categories, categories);

    // Nor on a run that finds the new file already there.
    mod->Convert();
    EXPECT_EQ(mod->State(), dmsAlreadyConverted);
    EXPECT_TRUE(stateOf(legacyPath) == original);
}

TEST_F(DataModTest, WithoutALegacyFileTheNewFileHasBothTablesEmpty) {
    mod->Convert();
    EXPECT_EQ(mod->State(), dmsNormal);
    EXPECT_FALSE(fileExists(legacyPath));
    expectEmptyNewFile();
    EXPECT_TRUE(ui.messages.empty());
}

// Every legacy file holds a site table: one that lacks it, or whose text runs past its
// field, is damaged, and converting it would make a vault short of sites or values.
TEST_F(DataModTest, UnreadableLegacyFileStopsTheConversionNamingWhatIsWrong) {
    const std::string label = "Label that fills all 25!!";
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* message;
    };
    const Case cases[] = {
        {"no site table",
         [&] {
             makeLegacyTable("Categories", kCategoryFields, {{"None", "00"}});
         },
         "The old data file has no table \"Passwords\""},
        {"label without its terminator",
         [&] {
             makeLegacyTable("Passwords", kLastSiteFields, {{"mail", "ann", "", "", "pw", "00"}});
             makeLegacyTable("Categories", kCategoryFields, {{label, "00"}});
             legacy::SingleFileContainerStore store;
             auto container = store.open(legacyPath, "Master pw", false);
             auto file = container.files->open("Categories.dat", true);
             std::string bytes(file->size(), '\0');
             bytes.resize(file->readAt(0, bytes.data(), bytes.size()));
             const std::size_t at = bytes.find(label);
             ASSERT_NE(at, std::string::npos);
             file->writeAt(at + label.size(), "X", 1);
         },
         "Cannot read the old table \"Categories\": Value of field 'Label' is not terminated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        deleteFile(legacyPath);
        ui.messages.clear();
        c.make();
        mod->Convert();
        EXPECT_EQ(mod->State(), dmsSysError);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].kind, ui::MessageKind::Error);
        EXPECT_TRUE(ui.messages[0].text.startsWith(c.message)) << ui.messages[0].text.toStdString();
        EXPECT_FALSE(fileExists(absPath));
        EXPECT_FALSE(fileExists(partialPath));
    }
}

TEST_F(DataModTest, WrongLegacyPasswordCreatesNothingAndShowsNothing) {
    makeLegacyTable("Passwords", kOlderSiteFields, {{"mail", "ann", "", "", "pw"}});
    mod->SetPassword("wrong");
    mod->Convert();
    EXPECT_EQ(mod->State(), dmsBadPassword);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(fileExists(absPath));
}

TEST_F(DataModTest, ExistingNewFileIsKeptUnlessForcedAndThenSetAside) {
    convertOnce({{"old", "u", "", "", "p", "00"}});
    const std::string firstFile = contents(absPath);

    mod->Convert();
    EXPECT_EQ(mod->State(), dmsAlreadyConverted);
    EXPECT_EQ(ui.messages,
              (std::vector<ScriptedUiServices::Message>{
                  {ui::MessageKind::Information, "Database has already been converted."}}));
    EXPECT_TRUE(contents(absPath) == firstFile);
    EXPECT_FALSE(fileExists(asidePath));

    {
        std::ofstream olderAside(asidePath, std::ios::binary);
        olderAside << "an older aside copy";
    }
    ui.messages.clear();
    mod->SetForceConversion(true);
    mod->Convert();
    EXPECT_EQ(mod->State(), dmsNormal);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(contents(asidePath) == firstFile);
    EXPECT_EQ(readNew(absPath).sites, (Rows{{"old", "u", "", "", "p", "00"}}));
    EXPECT_EQ(readNew(asidePath).sites, (Rows{{"old", "u", "", "", "p", "00"}}));
}

// A conversion over a vault first keeps a checked copy of it among the automatic backups;
// when none can be made the user decides whether it goes on.
TEST_F(DataModTest, ConvertingOverAVaultBacksItUpFirstOrAsks) {
    convertOnce({{"old", "u", "", "", "p", "00"}});
    const std::string firstFile = contents(absPath);
    mod->SetForceConversion(true);
    mod->Convert();
    ASSERT_EQ(mod->State(), dmsNormal);
    EXPECT_TRUE(ui.messages.empty());
    AutomaticBackups backups(absPath, "", {});
    const std::vector<std::string> copies = backups.copies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(copies[0].ends_with(" before conversion")) << copies[0];
    EXPECT_TRUE(contents(backups.folder() + copies[0] + "/Data.abs") == firstFile);

    // The copies cannot be made: a file is where their folder must go.
    std::filesystem::remove_all(backups.folder());
    std::ofstream(dir.file("Backups")) << "in the way";
    for (bool goOn : {false, true}) {
        SCOPED_TRACE(goOn);
        const std::string before = contents(absPath);
        ui.messages.clear();
        ui.answerConfirmation(goOn);
        mod->Convert();
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].kind, ui::MessageKind::Confirmation);
        EXPECT_TRUE(ui.messages[0].text.endsWith("Go on with the conversion without a backup?"));
        EXPECT_EQ(mod->State(), goOn ? dmsNormal : dmsSysError);
        EXPECT_EQ(contents(absPath) == before, !goOn);
        EXPECT_EQ(readNew(absPath).sites, (Rows{{"old", "u", "", "", "p", "00"}}));
    }
}

TEST_F(DataModTest, WrongPasswordForTheExistingNewFileStopsBeforeAnythingMoves) {
    convertOnce({{"old", "u", "", "", "p", "00"}});
    const std::string firstFile = contents(absPath);
    // The legacy file opens with the new password; the existing new file does not.
    deleteFile(legacyPath);
    makeLegacyTable("Passwords", kLastSiteFields, {{"x", "", "", "", "", "00"}}, legacy::ixPrimary,
                    "Other pw");
    mod->SetPassword("Other pw");
    mod->SetForceConversion(true);
    mod->Convert();
    EXPECT_EQ(mod->State(), dmsBadPassword);
    EXPECT_EQ(ui.messages, (std::vector<ScriptedUiServices::Message>{
                               {ui::MessageKind::Error, "Invalid Password!"}}));
    EXPECT_TRUE(contents(absPath) == firstFile);
    EXPECT_FALSE(fileExists(asidePath));
}

TEST_F(DataModTest, DuplicateSiteEndsInSystemErrorAndPutsNoVaultInPlace) {
    const Rows sites = {{"alpha", "a", "n", "u", "1", "00"},
                        {"beta", "b", "", "", "2", "01"},
                        {"same", "c", "", "", "3", "00"},
                        {"same", "d", "", "", "4", "00"},
                        {"zulu", "e", "", "", "5", "00"}};
    makeLegacyTable("Passwords", kLastSiteFields, sites, std::uint8_t{0});
    makeLegacyTable("Categories", kCategoryFields, {{"None", "00"}});
    mod->Convert();
    EXPECT_EQ(mod->State(), dmsSysError);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, ui::MessageKind::Error);
    EXPECT_TRUE(ui.messages[0].text.startsWith("Database Engine Error # "))
        << ui.messages[0].text.toStdString();
    EXPECT_TRUE(ui.messages[0].text.contains("Duplicate found"))
        << ui.messages[0].text.toStdString();
    // A vault short of sites is no conversion: nothing is put in place.
    EXPECT_FALSE(fileExists(absPath));
    EXPECT_FALSE(fileExists(partialPath));
}

// The engine's database, whose site table fails after the given post has written its row.
class PostFailingDatabase : public TEngineDatabase {
public:
    explicit PostFailingDatabase(int failingPost) : sites_(ABSPasswordTbl, failingPost) {}
    TCurrentTable& PasswordTbl() override { return sites_; }

private:
    class Table : public TCurrentTable {
    public:
        Table(TCurrentTable& table, int failingPost) : table_(table), failingPost_(failingPost) {}
        void CreateTable() override { table_.CreateTable(); }
        void AddIndex(const std::string& name, const std::string& fields, bool primary) override {
            table_.AddIndex(name, fields, primary);
        }
        void SetIndexFieldNames(const std::string& names) override {
            table_.SetIndexFieldNames(names);
        }
        void Open() override { table_.Open(); }
        void Close() override { table_.Close(); }
        void Insert() override { table_.Insert(); }
        void SetFieldAsString(int position, const std::string& text) override {
            table_.SetFieldAsString(position, text);
        }
        void Post() override {
            table_.Post();
            if (++posts_ == failingPost_) {
                throw std::runtime_error("Write error on the disk");
            }
        }
        int RecordCount() override { return table_.RecordCount(); }

    private:
        TCurrentTable& table_;
        int failingPost_;
        int posts_ = 0;
    };
    Table sites_;
};

TEST_F(DataModTest, FailureInsideAPostPutsNoVaultInPlace) {
    const Rows sites = {{"alpha", "a", "", "", "1", "00"},
                        {"beta", "b", "", "", "2", "00"},
                        {"gamma", "c", "", "", "3", "00"},
                        {"zulu", "e", "", "", "5", "00"}};
    makeLegacyTable("Passwords", kLastSiteFields, sites);
    makeLegacyTable("Categories", kCategoryFields, {{"None", "00"}});
    mod = std::make_unique<TDataMod>(std::make_unique<PostFailingDatabase>(3));
    mod->SetDatabaseName(legacyPath);
    mod->SetPassword("Master pw");
    mod->Convert();
    EXPECT_EQ(mod->State(), dmsSysError);
    EXPECT_EQ(ui.messages, (std::vector<ScriptedUiServices::Message>{
                               {ui::MessageKind::Error, "Write error on the disk"}}));
    EXPECT_FALSE(fileExists(absPath));
    EXPECT_FALSE(fileExists(partialPath));
    // Once the disk works again, the next run converts every site.
    mod = std::make_unique<TDataMod>(std::make_unique<TEngineDatabase>());
    mod->SetDatabaseName(legacyPath);
    mod->SetPassword("Master pw");
    mod->Convert();
    EXPECT_EQ(mod->State(), dmsNormal);
    EXPECT_EQ(readNew(absPath).sites, sites);
}

// A data page of the legacy Passwords table whose check value no longer holds: the
// conversion stops with the table's name, creates no new file and writes no page of the
// legacy tables, instead of copying blank rows.
TEST_F(DataModTest, DamagedLegacyPageStopsTheConversionNamingTheTable) {
    // Enough rows that records lie on pages of their own, after the table's header.
    Rows sites;
    for (int i = 0; i < 40; ++i)
        sites.push_back({"site " + std::to_string(i), "u", std::string(200, 'n'), "", "p", "00"});
    makeLegacyTable("Passwords", kLastSiteFields, sites);
    makeLegacyTable("Categories", kCategoryFields, {{"None", "00"}});
    const std::string pristine = contents(legacyPath);
    const std::size_t kHeaderSize = 280, kPageHeaderSize = 32;
    const std::size_t pageSize =
        readLE<int32_t>(reinterpret_cast<const uint8_t*>(pristine.data()) + kHeaderSize + 16);
    auto write = [&](const std::string& bytes) {
        std::ofstream(legacyPath, std::ios::binary | std::ios::trunc) << bytes;
    };
    std::string damaged;
    for (std::size_t page = kHeaderSize + pageSize; page + pageSize <= pristine.size();
         page += pageSize) {
        damaged = pristine;
        damaged[page + kPageHeaderSize + 5] ^= 0x40;
        write(damaged);
        try {
            readLegacy("Passwords", "Site");
        } catch (const Exception& e) {
            if (e.Message().find("table \"Passwords\" is damaged") != std::string::npos)
                break;
        }
        damaged.clear();
    }
    ASSERT_FALSE(damaged.empty()) << "no data page of Passwords.dat found";
    write(damaged);
    mod->Convert();
    EXPECT_EQ(mod->State(), dmsSysError);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, ui::MessageKind::Error);
    EXPECT_TRUE(ui.messages[0].text.contains("table \"Passwords\" is damaged"))
        << ui.messages[0].text.toStdString();
    EXPECT_FALSE(fileExists(absPath));
    // Only directory pages (type 1) may differ: a writable open of an inner file records
    // its access time there. No table page is written.
    const std::string after = contents(legacyPath);
    ASSERT_EQ(after.size(), damaged.size());
    for (std::size_t page = kHeaderSize; page < after.size(); page += pageSize) {
        if (after.compare(page, pageSize, damaged, page, pageSize) != 0) {
            EXPECT_EQ(after[page + 8], 1) << "page at " << page;
        }
    }
}

// A vault an earlier, interrupted run left in place with no sites is not a conversion: it
// is set aside and the sites are converted.
TEST_F(DataModTest, VaultWithoutTheSitesToConvertDoesNotCountAsConverted) {
    const Rows sites = {{"mail", "ann", "", "", "pw", "00"}};
    makeLegacyTable("Categories", kCategoryFields, {{"None", "00"}});
    makeLegacyTable("Passwords", kLastSiteFields, sites);
    {
        engine::TABSDatabase empty;
        empty.SetDatabaseName("Made");
        empty.SetDatabaseFileName(absPath);
        empty.SetPassword("Master pw");
        empty.CreateDatabase();
        TEngineTable("Made", "Passwords",
                     {{"Site", 255},
                      {"UserName", 40},
                      {"Note", 255},
                      {"URL", 255},
                      {"Password", 40},
                      {"Category", 2}})
            .CreateTable();
        TEngineTable("Made", "Categories", {{"Label", 25}, {"Code", 2}}).CreateTable();
    }
    mod->Convert();
    EXPECT_EQ(mod->State(), dmsNormal);
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text.toStdString();
    EXPECT_EQ(readNew(absPath).sites, sites);
    EXPECT_TRUE(fileExists(asidePath));
}

// The new vault lies in a file system that fails or loses power at a chosen call. Whatever
// the call, the file in place afterwards is the whole vault or none, and the next run ends
// with the whole vault.
TEST_F(DataModTest, ConversionCutAtAnyFileOperationNeverLeavesAPartialVaultInPlace) {
    using engine::test::MemoryFileSystem;
    Rows sites;
    for (int i = 0; i < 4; ++i)
        sites.push_back({"site " + std::to_string(10 + i), "u", "", "", "p", "00"});
    makeLegacyTable("Passwords", kLastSiteFields, sites);
    makeLegacyTable("Categories", kCategoryFields, {{"None", "00"}});
    auto convertOn = [&](MemoryFileSystem& fs) {
        mod = std::make_unique<TDataMod>(std::make_unique<TEngineDatabase>(fs));
        mod->SetDatabaseName(legacyPath);
        mod->SetPassword("Master pw");
        mod->Convert();
    };
    int calls = 0;
    {
        MemoryFileSystem fs;
        convertOn(fs);
        ASSERT_EQ(mod->State(), dmsNormal);
        calls = fs.mutatingCalls();
    }
    ASSERT_GT(calls, 20);
    for (auto fault : {MemoryFileSystem::Fault::Fail, MemoryFileSystem::Fault::Crash}) {
        for (int k = 1; k <= calls; ++k) {
            SCOPED_TRACE(
                (fault == MemoryFileSystem::Fault::Fail ? "I/O error at call " : "crash at call ") +
                std::to_string(k));
            MemoryFileSystem fs;
            fs.injectFault(fault, k);
            try {
                convertOn(fs);
                EXPECT_FALSE(fs.crashed()) << "the conversion carried on after a crash";
            } catch (const engine::test::SimulatedCrash&) {
                EXPECT_TRUE(fs.crashed());
            }
            fs.reboot([](const std::string&) { return false; });
            if (fs.exists(absPath))
                EXPECT_EQ(readNew(absPath, "Master pw", fs).sites, sites);
            ui.messages.clear();
            convertOn(fs);
            EXPECT_NE(mod->State(), dmsSysError) << ui.messages.front().text.toStdString();
            EXPECT_EQ(readNew(absPath, "Master pw", fs).sites, sites);
            EXPECT_FALSE(fs.exists(partialPath));
            if (HasFailure())
                return;
        }
    }
}

// Converting over a vault, cut at any call: the vault's name always names a whole vault, the
// old one or the new, and the next run puts the new one in place with nothing left beside it.
TEST_F(DataModTest, ReplacingConversionCutAtAnyFileOperationKeepsAWholeVaultInPlace) {
    using engine::test::MemoryFileSystem;
    const Rows oldSites{{"old site", "u", "", "", "p", "00"}};
    const Rows newSites{{"new site", "u", "", "", "p", "00"}};
    makeLegacyTable("Categories", kCategoryFields, {{"None", "00"}});
    auto convertOn = [&](MemoryFileSystem& fs) {
        mod = std::make_unique<TDataMod>(std::make_unique<TEngineDatabase>(fs));
        mod->SetDatabaseName(legacyPath);
        mod->SetPassword("Master pw");
        mod->SetForceConversion(true);
        // The backup before converting looks for the vault on the disk, where it is not.
        ui.answerConfirmation(true);
        mod->Convert();
    };
    std::vector<uint8_t> oldVault;
    {
        makeLegacyTable("Passwords", kLastSiteFields, oldSites);
        MemoryFileSystem fs;
        convertOn(fs);
        ASSERT_EQ(mod->State(), dmsNormal);
        oldVault = fs.contents(absPath);
    }
    deleteFile(legacyPath);
    makeLegacyTable("Categories", kCategoryFields, {{"None", "00"}});
    makeLegacyTable("Passwords", kLastSiteFields, newSites);
    auto withOldVault = [&](MemoryFileSystem& fs) {
        auto file = fs.create(absPath, FileShare::Exclusive);
        file->writeAt(oldVault.data(), oldVault.size(), 0);
        file->sync();
        fs.syncFolderOf(absPath);
    };
    int calls = 0;
    {
        MemoryFileSystem fs;
        withOldVault(fs);
        const int before = fs.mutatingCalls();
        convertOn(fs);
        ASSERT_EQ(mod->State(), dmsNormal);
        calls = fs.mutatingCalls() - before;
    }
    for (auto fault : {MemoryFileSystem::Fault::Fail, MemoryFileSystem::Fault::Crash}) {
        for (int k = 1; k <= calls; ++k) {
            SCOPED_TRACE(
                (fault == MemoryFileSystem::Fault::Fail ? "I/O error at call " : "crash at call ") +
                std::to_string(k));
            MemoryFileSystem fs;
            withOldVault(fs);
            fs.injectFault(fault, k);
            try {
                convertOn(fs);
            } catch (const engine::test::SimulatedCrash&) {
                EXPECT_TRUE(fs.crashed());
            }
            fs.reboot([](const std::string&) { return false; });
            ASSERT_TRUE(fs.exists(absPath));
            const Rows inPlace = readNew(absPath, "Master pw", fs).sites;
            EXPECT_TRUE(inPlace == oldSites || inPlace == newSites) << inPlace.front().front();
            ui.messages.clear();
            convertOn(fs);
            EXPECT_NE(mod->State(), dmsSysError) << ui.messages.front().text.toStdString();
            EXPECT_EQ(readNew(absPath, "Master pw", fs).sites, newSites);
            for (const std::string& left : {partialPath, partialPath + "-journal"})
                EXPECT_FALSE(fs.exists(left)) << left;
            if (HasFailure())
                return;
        }
    }
}

// Migrava killed while it copies: nothing is in place, and the next run removes what the
// killed one left and converts every site.
TEST_F(DataModTest, ConversionKilledMidwayLeavesNothingThatCountsAsConverted) {
    Rows sites;
    for (int i = 0; i < 20; ++i)
        sites.push_back({"site " + std::to_string(10 + i), "u", "", "", "p", "00"});
    makeLegacyTable("Passwords", kLastSiteFields, sites);
    makeLegacyTable("Categories", kCategoryFields, {{"None", "00"}});
    for (int killAt : {5, 50, 100}) {
        SCOPED_TRACE("killed at " + std::to_string(killAt) + "%");
        const pid_t child = ::fork();
        if (child == 0) {
            mod->OnProgress = [killAt](int percent) {
                if (percent >= killAt)
                    ::raise(SIGKILL);
            };
            mod->Convert();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_FALSE(fileExists(absPath));
        EXPECT_TRUE(fileExists(partialPath));

        mod->Convert();
        EXPECT_EQ(mod->State(), dmsNormal);
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_FALSE(fileExists(partialPath));
        EXPECT_EQ(readNew(absPath).sites, sites);
        deleteFile(absPath);
    }
}

TEST_F(DataModTest, CommandLineRunConvertsTheFileBesideTheProgram) {
    makeLegacyTable("Passwords", kOlderSiteFields, {{"mail", "ann", "", "", "pw"}});
    TMainFrm frm({"-r"}, std::move(mod), QString::fromStdString(dir.path()));
    frm.show();
    QTest::keyClicks(frm.PasswordEd, "Master pw");
    QTest::mouseClick(frm.ConvertBtn, Qt::LeftButton);
    EXPECT_EQ(frm.ResultLbl->text(), "Conversion complete!");
    frm.CloseTmrTimer();
    EXPECT_EQ(ui.started, (std::vector<ScriptedUiServices::Start>{
                              {QString::fromStdString(dir.file("Korvane")), QStringList()}}));
    EXPECT_EQ(readNew(absPath).sites, (Rows{{"mail", "ann", "", "", "pw", "00"}}));
}

} // namespace
} // namespace korvane::migrava
