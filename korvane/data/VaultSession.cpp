/*
 * Carries out a run's operations on the vault through the connection in modules_.DataMod and turns
 * expected failures into results a window can show. The password lives in that connection: it is
 * set before the vault is opened or created, and a failed login or logOut blanks it. Backup and
 * restore run inside whileClosed, which closes the vault, runs the copying step and opens it
 * again. The daily copy takes two calls, beginDailyCopy to write it and finishDailyCopy to check
 * it, with pendingDailyCopy_ holding it in between.
 */
#include "korvane/data/VaultSession.h"

#include "engine/errors/NativeErrors.h"
#include "korvane/data/DataModules.h"
#include "platform/os/FileReplace.h"
#include "platform/os/Files.h"
#include "platform/os/ScopeGuard.h"
#include "platform/os/Secret.h"

#include <exception>
#include <filesystem>
#include <memory>

namespace korvane {
namespace {

// The engine's native error code of an exception; 0 for any other exception.
uint32_t nativeErrorOf(const std::exception& error) {
    const auto* engineError = dynamic_cast<const engine::EABSException*>(&error);
    return engineError ? engineError->NativeError() : 0;
}

std::string nameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// A copy of a password, wiped when the last holder lets it go.
using SharedSecret = std::shared_ptr<const SecretString>;

// The check holds the password by shared pointer, so copies of the check share one secret. It is
// separate from the connection's password, so a waiting daily copy can still be checked after
// logOut has blanked that one.
AutomaticBackups backupsOf(const std::string& vault, const std::string& settings,
                           const AutomaticBackups::Clock& clock, const SharedSecret& password) {
    // Each copy is checked under the master password it is encrypted with.
    auto check = [password](const std::string& copy) {
        return TDataMod::CheckFile(copy, password->view());
    };
    return AutomaticBackups(vault, settings, check, clock);
}

// Copies the settings file whole or not at all, keeping its read-only state; a failure
// adds source to failed.
void copySettings(const std::string& source, const std::string& target, FileSystem& fs,
                  std::vector<std::string>& failed) {
    // A failure is recorded, not thrown, so that the caller still gets the outcome of the vault's
    // own copy.
    try {
        replaceFileWithCopy(source, target, fs);
    } catch (const std::exception&) {
        failed.push_back(source);
    }
}

} // namespace

VaultSession::VaultSession(TDataModules& modules, std::string settingsFile)
    : modules_(modules), settingsFile_(std::move(settingsFile)) {}

std::string VaultSession::vaultFile() const {
    return modules_.DataMod.DatabaseFileName();
}

VaultSession::Login VaultSession::logIn(std::string_view password) {
    // reopenAfterCopy clears this flag only once Open and AfterReopen have returned, so a login
    // clears it as well.
    closedForCopy_ = false;
    TDataMod& data = modules_.DataMod;
    data.SetPassword(password);
    try {
        data.Open();
    } catch (const std::exception& e) {
        // The engine keeps a password only for a vault that is open.
        data.SetPassword("");
        if (nativeErrorOf(e) == engine::nativeError::IncorrectPassword) {
            // Only a wrong password counts. With kLoginTries at 3, the first two give
            // WrongPassword and the third NoTriesLeft; neither a good login nor logOut sets the
            // count back.
            ++loginTries_;
            return {loginTries_ >= kLoginTries ? LoginResult::NoTriesLeft
                                               : LoginResult::WrongPassword,
                    {}};
        }
        const std::string prefix = engine::nativeError::isDamagedFileError(nativeErrorOf(e))
                                       ? "The database file is damaged: "
                                       : "";
        return {LoginResult::Refused, prefix + e.what()};
    }
    return {LoginResult::LoggedIn, {}};
}

void VaultSession::logOut() {
    closedForCopy_ = false;
    modules_.DataMod.Close();
    modules_.DataMod.SetPassword(""); // kept for reconnecting only while logged in
}

std::string VaultSession::refusalOfNewPassword(std::string_view password) {
    return password.empty() ? "Enter a master password for the new database." : "";
}

std::string VaultSession::createVault(std::string_view password) {
    modules_.DataMod.SetPassword(password);
    try {
        modules_.DataMod.CreateDatabase();
    } catch (const engine::EABSException& e) {
        // Only a password the code page cannot hold comes back as text; the engine's other errors
        // pass on to the caller.
        if (e.NativeError() != engine::nativeError::UncodablePassword)
            throw;
        return e.Text();
    }
    return {};
}

bool VaultSession::encrypted() const {
    return modules_.DataMod.Encrypted();
}

bool VaultSession::encryptUnder(std::string_view password) {
    modules_.DataMod.Close();
    if (!modules_.DataMod.ChangePassword(password))
        return false;
    modules_.DataMod.Open();
    return true;
}

std::string VaultSession::changePassword(std::string_view oldPassword,
                                         std::string_view newPassword) {
    // The closed vault is read under the connection's password, so the old one must be in place
    // before ChangePassword is called.
    modules_.DataMod.SetPassword(oldPassword);
    try {
        if (!modules_.DataMod.ChangePassword(newPassword))
            return "the vault could not be copied under the new password";
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

void VaultSession::closeForCopy() {
    closedForCopy_ = true;
    modules_.DataMod.Close();
}

void VaultSession::reopenAfterCopy() {
    modules_.DataMod.Open();
    if (AfterReopen)
        AfterReopen();
    closedForCopy_ = false;
}

// The result of copy is built before the guard reopens the vault, so the caller receives it with
// the reopening already done. The return type is deduced from the body, which must therefore stay
// above the methods that use it.
template <typename Copy> auto VaultSession::whileClosed(Copy&& copy) {
    closeForCopy();
    const auto reopen = atScopeExit([this] { reopenAfterCopy(); });
    return copy();
}

std::vector<std::string> VaultSession::backUpTo(const std::string& folder) {
    return whileClosed([&] {
        std::vector<std::string> failed;
        const std::string vault = vaultFile();
        try {
            // The names are simply joined, so folder must end in a separator: "D:/copies/" and
            // "my.db" give "D:/copies/my.db", while "D:/copies" would give "D:/copiesmy.db".
            modules_.DataMod.BackupTo(folder + nameOf(vault));
        } catch (const std::exception&) {
            failed.push_back(vault);
        }
        copySettings(settingsFile_, folder + kSettingsName, modules_.DataMod.fileSystem(), failed);
        return failed;
    });
}

std::string VaultSession::refusalOfBackup(const std::string& folder) {
    const std::string path = folder + nameOf(vaultFile());
    if (!modules_.DataMod.fileSystem().exists(path))
        return "there is no \"" + nameOf(path) + "\" in " + folderOf(path);
    try {
        // The backup has to open under the password in force, because after a restore the vault is
        // reopened with the password the connection already holds.
        const std::vector<std::string> problems =
            TDataMod::CheckFile(path, modules_.DataMod.Password());
        if (!problems.empty())
            return "the backup \"" + path + "\" is damaged: " + problems.front();
    } catch (const std::exception& error) {
        return "the backup \"" + path + "\" does not open with your current master password (" +
               error.what() + ")";
    }
    return {};
}

VaultSession::Restore VaultSession::restoreFrom(const std::string& folder) {
    return whileClosed([&] {
        Restore restore;
        const std::string backup = folder + nameOf(vaultFile());
        // While the connection is still open, the test stops at Connected() and RestoreFrom is not
        // called; a false from RestoreFrom counts as in use too. An exception leaves vaultInUse
        // false and lists the backup in notCopied.
        try {
            // The vault the program works on stays writable, whatever the backup was.
            restore.vaultInUse =
                modules_.DataMod.Connected() || !modules_.DataMod.RestoreFrom(backup);
        } catch (const std::exception&) {
            restore.notCopied.push_back(backup);
        }
        // When the vault was in use, the settings stay as they are too, so that they are not taken
        // from a backup whose vault was not.
        if (!restore.vaultInUse)
            copySettings(folder + kSettingsName, settingsFile_, modules_.DataMod.fileSystem(),
                         restore.notCopied);
        return restore;
    });
}

AutomaticBackups VaultSession::automaticBackups() {
    return backupsOf(vaultFile(), settingsFile_, backupClock_,
                     std::make_shared<const SecretString>(modules_.DataMod.Password()));
}

std::optional<std::string> VaultSession::backUpBefore(const std::string& change,
                                                      const std::string& spare) {
    try {
        // The copy's label reads, for instance, "before merge". Only EBackupFailed becomes text;
        // other exceptions pass on.
        automaticBackups().make("before " + change, spare);
        return std::nullopt;
    } catch (const EBackupFailed& error) {
        return error.Message();
    }
}

bool VaultSession::beginDailyCopy() {
    AutomaticBackups backups = automaticBackups();
    if (backups.madeToday())
        return false;
    const std::string copy = backups.copy("daily");
    // The login waits for the copy only: the check follows later, under the password of
    // this login (kept by backups).
    pendingDailyCopy_.emplace(PendingCopy{std::move(backups), copy});
    return true;
}

void VaultSession::finishDailyCopy() {
    if (!pendingDailyCopy_)
        return;
    // Taken out before finish runs: if finish throws, the copy no longer waits, and a later call
    // returns at once.
    PendingCopy pending = std::move(*pendingDailyCopy_);
    pendingDailyCopy_.reset();
    pending.backups.finish(pending.name);
}

} // namespace korvane
