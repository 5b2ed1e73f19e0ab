// A backup or a restore of the session cut short at any call: the vault and the settings
// file it copies each hold their old or their new bytes, a copy the session did not name as
// failed is the new one, the sources are untouched, and the next try copies both.
#include "korvane/data/DataModules.h"
#include "korvane/data/VaultSession.h"
#include "tests/korvane/VaultContents.h"
#include "tests/support/MemoryFileSystem.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

namespace korvane {
namespace {

using test::MemoryFileSystem;
using test::SimulatedCrash;
using Fault = MemoryFileSystem::Fault;

constexpr char kPassword[] = "master";
const std::string kVault = "/program/Data.abs";
const std::string kSettings = "/program/kv.ini";
const std::string kFolder = "/backups/";
const std::string kBackupVault = kFolder + "Data.abs";
const std::string kBackupSettings = kFolder + "kv.ini";

// The bytes of a vault under kPassword holding sites.
std::string makeVault(const std::vector<std::string>& sites) {
    MemoryFileSystem fs;
    TDataModules modules(fs);
    test::makeVault(modules, kVault, kPassword, sites);
    return fs.text(kVault);
}

struct Operation {
    const char* name;
    // The files the operation replaces, and the ones it copies over them.
    std::string vaultTarget, settingsTarget, vaultSource, settingsSource;
    // The files the session named as not copied.
    std::vector<std::string> (*run)(VaultSession& session);
};

const Operation kOperations[] = {
    {"backup", kBackupVault, kBackupSettings, kVault, kSettings,
     [](VaultSession& session) { return session.backUpTo(kFolder); }},
    {"restore", kVault, kSettings, kBackupVault, kBackupSettings,
     [](VaultSession& session) { return session.restoreFrom(kFolder).notCopied; }},
};

class VaultSessionCopyCrashTest : public testing::Test {
protected:
    const std::string vaultOld = makeVault({"Bank", "Mail"});
    const std::string vaultNew = makeVault({"Forum"});

    // The vault and settings in place, those of the backup beside them; for a restore the
    // backup holds the new ones.
    void putFiles(MemoryFileSystem& fs, const Operation& operation) {
        fs.putDurable(operation.vaultTarget, vaultOld);
        fs.putDurable(operation.settingsTarget, "[Main]\nNavTop=1\n");
        fs.putDurable(operation.vaultSource, vaultNew);
        fs.putDurable(operation.settingsSource, "[Main]\nNavTop=2\n");
    }
    // Runs the operation in a session logged in on the vault; the files it named as not
    // copied, or none when the "power" went.
    std::optional<std::vector<std::string>> run(MemoryFileSystem& fs, const Operation& operation,
                                                Fault fault, int call) {
        TDataModules modules(fs);
        modules.DataMod.SetDatabaseFileName(kVault);
        VaultSession session(modules, kSettings);
        if (session.logIn(kPassword).result != VaultSession::LoginResult::LoggedIn)
            ADD_FAILURE() << "the vault in place does not open";
        fs.injectFault(fault, call);
        try {
            return operation.run(session);
        } catch (const SimulatedCrash&) {
            return std::nullopt;
        }
    }
};

TEST_F(VaultSessionCopyCrashTest, EveryCutLeavesTheVaultAndTheSettingsOldOrNew) {
    for (const Operation& operation : kOperations) {
        SCOPED_TRACE(operation.name);
        int calls = 0;
        {
            MemoryFileSystem fs;
            putFiles(fs, operation);
            const int before = fs.mutatingCalls();
            ASSERT_EQ(run(fs, operation, Fault::Fail, 0), std::vector<std::string>{});
            calls = fs.mutatingCalls() - before;
        }
        ASSERT_GT(calls, 4);
        for (const auto& [fault, faultName] :
             {std::pair{Fault::Fail, "I/O error"}, std::pair{Fault::Crash, "crash"},
              std::pair{Fault::TornCrash, "torn crash"}}) {
            for (int call = 1; call <= calls; ++call) {
                SCOPED_TRACE(std::string(faultName) + " at call " + std::to_string(call));
                MemoryFileSystem fs;
                putFiles(fs, operation);
                const auto notCopied = run(fs, operation, fault, call);
                fs.reboot([&](const std::string&) { return fault == Fault::TornCrash; });
                const std::string vault = fs.text(operation.vaultTarget);
                const std::string settings = fs.text(operation.settingsTarget);
                EXPECT_TRUE(vault == vaultOld || vault == vaultNew);
                EXPECT_TRUE(settings == "[Main]\nNavTop=1\n" || settings == "[Main]\nNavTop=2\n")
                    << settings;
                if (notCopied) {
                    const auto named = [&](const std::string& file) {
                        return std::find(notCopied->begin(), notCopied->end(), file) !=
                               notCopied->end();
                    };
                    EXPECT_TRUE(named(operation.vaultSource) || vault == vaultNew);
                    EXPECT_TRUE(named(operation.settingsSource) ||
                                settings == "[Main]\nNavTop=2\n");
                }
                EXPECT_EQ(fs.text(operation.vaultSource), vaultNew);
                EXPECT_EQ(fs.text(operation.settingsSource), "[Main]\nNavTop=2\n");

                EXPECT_EQ(run(fs, operation, Fault::Fail, 0), std::vector<std::string>{});
                EXPECT_EQ(fs.text(operation.vaultTarget), vaultNew);
                EXPECT_EQ(fs.text(operation.settingsTarget), "[Main]\nNavTop=2\n");
                if (HasFailure())
                    return;
            }
        }
    }
}

} // namespace
} // namespace korvane
