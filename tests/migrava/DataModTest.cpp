// Conversions that fail, are cut off at any file operation or killed midway, and the run
// Korvane starts: whatever happens, no partial vault is left in place.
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
#include "tests/migrava/DataModFixture.h"
#include "tests/support/MemoryFileSystem.h"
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

// The engine's database, whose site table fails after the given post has written its row.
class PostFailingDatabase : public TEngineDatabase {
public:
    // The base class is constructed before sites_, so its ABSPasswordTbl already exists when the
    // wrapper takes a reference to it.
    explicit PostFailingDatabase(int failingPost) : sites_(ABSPasswordTbl, failingPost) {}
    // The converter reaches the site table through this call, so overriding it is enough to put
    // the wrapper in its way; the other table remains the engine's own.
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
        // Refers to the engine's table without owning it; the enclosing database keeps both alive
        // together.
        TCurrentTable& table_;
        int failingPost_;
        // Counts over the wrapper's whole life and is never reset, so the failure happens once, at
        // exactly the given post.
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
    // The page size is read from the file itself, a little-endian 32-bit number at offset 280 + 16
    // = 296, so the page steps below follow the size the file was made with.
    const std::size_t pageSize =
        readLE<int32_t>(reinterpret_cast<const uint8_t*>(pristine.data()) + kHeaderSize + 16);
    // The temporary stream is destroyed at the end of the statement, so the bytes are on disk
    // before anything reopens the file.
    auto write = [&](const std::string& bytes) {
        std::ofstream(legacyPath, std::ios::binary | std::ios::trunc) << bytes;
    };
    std::string damaged;
    // Which page holds site records isn't known in advance, so the pages after the first are
    // damaged one at a time until reading Passwords reports the damage by name.
    for (std::size_t page = kHeaderSize + pageSize; page + pageSize <= pristine.size();
         page += pageSize) {
        damaged = pristine;
        // Flips one bit at byte 37 of the page, five bytes past its 32-byte header. The header
        // with its check value stays as it was, so it no longer matches the contents.
        damaged[page + kPageHeaderSize + 5] ^= 0x40;
        write(damaged);
        try {
            readLegacy("Passwords", "Site");
        } catch (const Exception& e) {
            // Other errors, and reads that succeed, mean that the page belongs to something else.
            // The search then goes on with a fresh copy, so just one page is ever damaged.
            if (e.Message().find("table \"Passwords\" is damaged") != std::string::npos)
                break;
        }
        // Reached only when this page wasn't the right one. An empty string after the loop
        // therefore means that no page fitted, which the assertion below reports.
        damaged.clear();
    }
    ASSERT_FALSE(damaged.empty()) << "no data page of Passwords.dat found";
    // Written again because the trial read opened the file and may have changed it. The page
    // comparison at the end needs exactly these bytes as its starting point.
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
    // Equal sizes are required before the page loop, since it takes the same offsets in both
    // strings.
    ASSERT_EQ(after.size(), damaged.size());
    // Starts after the file header, so a change there isn't examined; a differing page passes only
    // if the type in its byte 8 is 1.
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

// The legacy file, its working copy and the new vault lie in a file system that fails or
// loses power at a chosen call. Whatever the call, the legacy file keeps its bytes, the file
// in place afterwards is the whole vault or none, and the next run ends with the whole vault.
class ConversionCutTest : public DataModTest {
protected:
    // sites in a legacy file with the fields given (and the category "None", when asked),
    // converted to expected.
    void cutAtEveryCall(const std::vector<legacy::TLegacyFieldDef>& siteFields, bool withCategories,
                        const Rows& sites, const Rows& expected) {
        using korvane::test::MemoryFileSystem;
        makeLegacyTable("Passwords", siteFields, sites);
        if (withCategories)
            makeLegacyTable("Categories", kCategoryFields, {{"None", "00"}});
        const std::string legacyFile = contents(legacyPath);
        auto convertOn = [&](MemoryFileSystem& fs) {
            mod = std::make_unique<TDataMod>(std::make_unique<TEngineDatabase>(fs), fs);
            mod->SetDatabaseName(legacyPath);
            mod->SetPassword("Master pw");
            mod->Convert();
        };
        int calls = 0;
        {
            MemoryFileSystem fs;
            fs.putDurable(legacyPath, legacyFile);
            convertOn(fs);
            ASSERT_EQ(mod->State(), dmsNormal);
            EXPECT_EQ(readNew(absPath, "Master pw", fs).sites, expected);
            EXPECT_TRUE(fs.text(legacyPath) == legacyFile);
            calls = fs.mutatingCalls();
        }
        ASSERT_GT(calls, 20);
        for (auto fault : {MemoryFileSystem::Fault::Fail, MemoryFileSystem::Fault::Crash}) {
            for (int k = 1; k <= calls; ++k) {
                SCOPED_TRACE((fault == MemoryFileSystem::Fault::Fail ? "I/O error at call "
                                                                     : "crash at call ") +
                             std::to_string(k));
                MemoryFileSystem fs;
                fs.putDurable(legacyPath, legacyFile);
                fs.injectFault(fault, k);
                try {
                    convertOn(fs);
                    EXPECT_FALSE(fs.crashed()) << "the conversion carried on after a crash";
                } catch (const korvane::test::SimulatedCrash&) {
                    EXPECT_TRUE(fs.crashed());
                }
                // Not written at all, synced or not.
                EXPECT_TRUE(fs.text(legacyPath) == legacyFile);
                fs.reboot([](const std::string&) { return false; });
                if (fs.exists(absPath)) {
                    EXPECT_EQ(readNew(absPath, "Master pw", fs).sites, expected);
                }
                ui.messages.clear();
                convertOn(fs);
                EXPECT_NE(mod->State(), dmsSysError) << ui.messages.front().text.toStdString();
                EXPECT_EQ(readNew(absPath, "Master pw", fs).sites, expected);
                EXPECT_FALSE(fs.exists(partialPath));
                if (HasFailure())
                    return;
            }
        }
    }
};

TEST_F(ConversionCutTest, ConversionCutAtAnyFileOperationNeverLeavesAPartialVaultInPlace) {
    Rows sites;
    for (int i = 0; i < 4; ++i)
        sites.push_back({"site " + std::to_string(10 + i), "u", "", "", "p", "00"});
    cutAtEveryCall(kLastSiteFields, true, sites, sites);
}

// A file in the older layout is brought up to date in a working copy first: the cut falls
// in the legacy writer too.
TEST_F(ConversionCutTest, UpgradeOfAnOlderLayoutCutAtAnyFileOperationLeavesTheLegacyFileAsItWas) {
    cutAtEveryCall(kOlderSiteFields, false, {{"site", "u", "", "", "p"}},
                   {{"site", "u", "", "", "p", "00"}});
}

// Converting over a vault, cut at any call: the vault's name always names a whole vault, the
// old one or the new, and the next run puts the new one in place with nothing left beside it.
TEST_F(DataModTest, ReplacingConversionCutAtAnyFileOperationKeepsAWholeVaultInPlace) {
    using korvane::test::MemoryFileSystem;
    const Rows oldSites{{"old site", "u", "", "", "p", "00"}};
    const Rows newSites{{"new site", "u", "", "", "p", "00"}};
    makeLegacyTable("Categories", kCategoryFields, {{"None", "00"}});
    auto convertOn = [&](MemoryFileSystem& fs) {
        mod = std::make_unique<TDataMod>(std::make_unique<TEngineDatabase>(fs), fs);
        mod->SetDatabaseName(legacyPath);
        mod->SetPassword("Master pw");
        mod->SetForceConversion(true);
        // A backup cut short asks whether to go on without one: yes.
        ui.answerConfirmation(true);
        mod->Convert();
    };
    std::vector<uint8_t> oldVault;
    {
        makeLegacyTable("Passwords", kLastSiteFields, oldSites);
        MemoryFileSystem fs;
        fs.putDurable(legacyPath, contents(legacyPath));
        convertOn(fs);
        ASSERT_EQ(mod->State(), dmsNormal);
        oldVault = fs.contents(absPath);
    }
    deleteFile(legacyPath);
    makeLegacyTable("Categories", kCategoryFields, {{"None", "00"}});
    makeLegacyTable("Passwords", kLastSiteFields, newSites);
    const std::string legacyFile = contents(legacyPath);
    auto withOldVault = [&](MemoryFileSystem& fs) {
        fs.putDurable(legacyPath, legacyFile);
        auto file = fs.create(absPath, FileShare::Exclusive);
        file->writeAt(oldVault.data(), oldVault.size(), 0);
        file->sync();
        fs.syncFolder(folderOf(absPath));
    };
    int calls = 0;
    {
        MemoryFileSystem fs;
        withOldVault(fs);
        const int before = fs.mutatingCalls();
        convertOn(fs);
        ASSERT_EQ(mod->State(), dmsNormal);
        calls = fs.mutatingCalls() - before;
        // The vault replaced was copied among the automatic backups first, and checked.
        AutomaticBackups backups(
            absPath, "", [](const std::string&) { return std::vector<std::string>{}; },
            std::chrono::system_clock::now, fs);
        ASSERT_EQ(backups.copies().size(), 1u);
        const std::string copy = backups.folder() + backups.copies().front() + "/Data.abs";
        EXPECT_TRUE(fs.contents(copy) == oldVault);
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
            } catch (const korvane::test::SimulatedCrash&) {
                EXPECT_TRUE(fs.crashed());
            }
            EXPECT_TRUE(fs.text(legacyPath) == legacyFile);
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
    // The form takes over the converter, so mod is null from here on and the result has to be read
    // from the files. The folder argument is where the form looks for the legacy file.
    TMainFrm frm({"-r"}, std::move(mod), QString::fromStdString(dir.path()));
    frm.show();
    QTest::keyClicks(frm.PasswordEd, "Master pw");
    QTest::mouseClick(frm.ConvertBtn, Qt::LeftButton);
    EXPECT_EQ(frm.ResultLbl->text(), "Conversion complete!");
    // The timer's handler is called directly, so the test doesn't wait for the delay. It starts
    // the program found in the same folder, without arguments.
    frm.CloseTmrTimer();
    EXPECT_EQ(ui.started, (std::vector<ScriptedUiServices::Start>{
                              {QString::fromStdString(dir.file("Korvane")), QStringList()}}));
    EXPECT_EQ(readNew(absPath).sites, (Rows{{"mail", "ann", "", "", "pw", "00"}}));
}

} // namespace
} // namespace korvane::migrava
