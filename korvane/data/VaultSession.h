#pragma once

#include "platform/os/AutomaticBackups.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class TDataModules;

// One run's use of the vault, without windows: the login and its tries, creating and
// encrypting the vault, the master password change, backup and restore, and the automatic
// copies. The main window asks the user and shows what comes back; what happens to the
// files is decided here. Text is UTF-8.
class VaultSession {
public:
    // Wrong passwords a run allows; the last of them ends the program.
    static constexpr int kLoginTries = 3;
    // The settings file's name in a backup folder.
    static constexpr const char* kSettingsName = "kv.ini";

    // modules: the program's connection and data, which must outlive the session;
    // settingsFile: the settings file copied with the vault.
    VaultSession(TDataModules& modules, std::string settingsFile);

    const std::string& settingsFile() const { return settingsFile_; }
    std::string vaultFile() const;

    // --- Login ---
    enum class LoginResult {
        LoggedIn,
        // A strike; more tries are left.
        WrongPassword,
        // The last strike: the program ends.
        NoTriesLeft,
        // Not the password's fault (a damaged file, a lock held elsewhere, a failing disk):
        // no strike, the file as it was; message says what is wrong.
        Refused,
    };
    struct Login {
        LoginResult result;
        std::string message;
    };
    // Opens the existing vault under password; the engine keeps it for reconnecting.
    Login logIn(std::string_view password);
    int loginTries() const { return loginTries_; }
    // Closes the vault and forgets the password.
    void logOut();

    // Why password cannot be a new vault's master password before it is confirmed (an empty
    // one would leave the vault unencrypted); empty when it can.
    static std::string refusalOfNewPassword(std::string_view password);
    // Creates the vault encrypted under password from its first byte. Empty when done, else
    // why not: a password with characters outside the code page cannot be stored (the
    // engine names the character), and nothing is created.
    std::string createVault(std::string_view password);
    // Whether the open vault is encrypted (one made with an empty password is plain).
    bool encrypted() const;
    // Rewrites the plain open vault encrypted under password and opens it again; false, the
    // vault closed and unchanged, when that failed.
    bool encryptUnder(std::string_view password);

    // --- Master password ---
    // Re-encrypts the closed vault, opened under oldPassword, under newPassword. Empty when
    // done; else why not, and the vault keeps oldPassword.
    std::string changePassword(std::string_view oldPassword, std::string_view newPassword);

    // --- Backup and restore: the vault and the settings file, to and from a folder ---
    // The vault is closed while a backup or restore copies it.
    bool closedForCopy() const { return closedForCopy_; }
    // Runs once the vault is open again after a copy, while closedForCopy still holds.
    std::function<void()> AfterReopen;
    // Copies the vault and the settings file into folder (ending in a separator) under
    // their own names. Gives the files that could not be copied; the others are copied.
    std::vector<std::string> backUpTo(const std::string& folder);
    // Why the backup in folder cannot replace the vault, or empty when it can: it must open
    // with the master password in force and pass the integrity check.
    std::string refusalOfBackup(const std::string& folder);
    struct Restore {
        // The vault is still open or another program holds it: nothing was restored.
        bool vaultInUse = false;
        // The backup's files that could not be copied.
        std::vector<std::string> notCopied;
    };
    Restore restoreFrom(const std::string& folder);

    // --- Automatic copies ---
    // The copies of the vault in use, checked under the master password in force.
    AutomaticBackups automaticBackups();
    // A checked copy before a change that replaces the whole vault (named by change:
    // "restore", "merge"); spare as AutomaticBackups::make. Empty when made, else why not.
    std::optional<std::string> backUpBefore(const std::string& change,
                                            const std::string& spare = {});
    // The day's copy, unless one was made today: true when one was written and waits for
    // its check (finishDailyCopy). Errors raise.
    bool beginDailyCopy();
    // Checks the day's copy if one waits, and puts it in place. Errors raise.
    void finishDailyCopy();
    // The clock that names the copies and tells the day.
    void setBackupClock(AutomaticBackups::Clock clock) { backupClock_ = std::move(clock); }

private:
    void closeForCopy();
    void reopenAfterCopy();
    // Runs copy with the vault closed, and opens it again on every way out.
    template <typename Copy> auto whileClosed(Copy&& copy);

    TDataModules& modules_;
    std::string settingsFile_;
    int loginTries_ = 0;
    bool closedForCopy_ = false;
    AutomaticBackups::Clock backupClock_ = std::chrono::system_clock::now;
    // The day's copy while it waits for its check, with the backups (and password) it was
    // made under.
    struct PendingCopy {
        AutomaticBackups backups;
        std::string name;
    };
    std::optional<PendingCopy> pendingDailyCopy_;
};

} // namespace korvane
