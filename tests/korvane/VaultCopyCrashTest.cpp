// A crash at any create, write, sync or rename while a vault is copied over another leaves
// one of the two vaults whole.
#include "engine/api/DatabaseCheck.h"
#include "korvane/data/DataModules.h"
#include "platform/os/Exception.h"
#include "platform/os/FileReplace.h"
#include "tests/korvane/VaultContents.h"
#include "tests/support/FileText.h"
#include "tests/support/MemoryFileSystem.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using test::MemoryFileSystem;
using test::SimulatedCrash;

class VaultCopyCrashTest : public testing::Test {
protected:
    // A real vault under password holding sites; its bytes.
    std::string makeVault(const std::vector<std::string>& sites) {
        const std::string path = folder.file("made.abs");
        std::remove(path.c_str());
        test::createVault(modules, path, password);
        for (const std::string& site : sites) {
            modules.PasswordMod.Insert();
            modules.PasswordMod.SetSite(site);
            modules.PasswordMod.SetPassword(SecretString("secret of " + site));
            modules.PasswordMod.Post();
        }
        modules.DataMod.Close();
        return test::readText(path);
    }
    // The sites of the vault with these bytes, after it passed the integrity check.
    std::vector<std::string> sitesOfSoundVault(const std::string& bytes) {
        const std::string path = folder.file("recovered.abs");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_EQ(engine::CheckDatabaseFile(path, password), std::vector<std::string>{});
        modules.DataMod.SetDatabaseFileName(path);
        modules.DataMod.SetPassword(password);
        modules.DataMod.Open();
        std::vector<std::string> sites;
        modules.AllSitesMod.Open();
        for (modules.AllSitesMod.First(); !modules.AllSitesMod.DataSet().Eof();
             modules.AllSitesMod.DataSet().Next())
            sites.push_back(modules.AllSitesMod.Site());
        modules.AllSitesMod.Close();
        modules.DataMod.Close();
        return sites;
    }

    test::TempDir folder;
    TDataModules modules;
    const std::string password = "master";
};

TEST_F(VaultCopyCrashTest, EveryCrashPointLeavesTheOldOrTheNewVaultWhole) {
    const std::vector<std::string> oldSites = {"Bank", "Mail", "Shop"};
    const std::vector<std::string> newSites = {"Forum", "Library"};
    const std::string oldVault = makeVault(oldSites);
    const std::string newVault = makeVault(newSites);
    ASSERT_NE(oldVault, newVault);

    int crashes = 0;
    bool sawOld = false;
    for (int crashAt = 1;; ++crashAt) {
        SCOPED_TRACE(crashAt);
        MemoryFileSystem disk;
        disk.putDurable("backup/Data.abs", newVault);
        disk.putDurable("program/Data.abs", oldVault);
        disk.injectFault(MemoryFileSystem::Fault::Crash, crashAt);
        try {
            replaceFileWithCopy("backup/Data.abs", "program/Data.abs", disk);
        } catch (const SimulatedCrash&) {
        }
        if (!disk.crashed())
            break;
        ++crashes;
        disk.reboot();
        const std::string left = disk.text("program/Data.abs");
        ASSERT_TRUE(left == oldVault || left == newVault);
        sawOld = sawOld || left == oldVault;
        EXPECT_EQ(sitesOfSoundVault(left), left == oldVault ? oldSites : newSites);
    }
    // create, write, sync and the rename (with its folder sync) each crashed once at least.
    EXPECT_GE(crashes, 4);
    EXPECT_TRUE(sawOld);

    // Without a crash the new vault is in place, and it is durable.
    MemoryFileSystem disk;
    disk.putDurable("backup/Data.abs", newVault);
    disk.putDurable("program/Data.abs", oldVault);
    replaceFileWithCopy("backup/Data.abs", "program/Data.abs", disk);
    disk.reboot();
    EXPECT_EQ(disk.text("program/Data.abs"), newVault);
    EXPECT_FALSE(disk.exists("program/Data.abs.part"));
}

} // namespace
} // namespace korvane
