#pragma once

#include "engine/api/ABSDatabase.h"
#include "platform/os/FileSystem.h"
#include "platform/os/Secret.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

// The connection module: the one database of the program, "ABSData" on Data.abs.
class TDataMod {
public:
    // fs: where the vault and what is copied with it lie.
    explicit TDataMod(FileSystem& fs = osFileSystem());
    ~TDataMod();

    engine::TABSDatabase ABSDatabase;
    FileSystem& fileSystem() const { return fs_; }

    bool Connected() const { return ABSDatabase.Connected(); }
    void SetConnected(bool connected) { ABSDatabase.SetConnected(connected); }
    std::string DatabaseFileName() const { return ABSDatabase.DatabaseFileName(); }
    void SetDatabaseFileName(const std::string& name) { ABSDatabase.SetDatabaseFileName(name); }
    std::string DatabaseName() const { return ABSDatabase.DatabaseName(); }
    void SetDatabaseName(const std::string& name) { ABSDatabase.SetDatabaseName(name); }
    bool Exists() const { return ABSDatabase.Exists(); }
    // The password of the last connect, or of the next one once set.
    std::string_view Password() const { return ABSDatabase.Password(); }
    // Whether the connected file is encrypted.
    bool Encrypted() const { return ABSDatabase.Encrypted(); }
    // Kept by the engine for the next connect (ReConnect); "" wipes it.
    void SetPassword(std::string_view password) { ABSDatabase.SetPassword(password); }
    void SetPassword(SecretString password) { ABSDatabase.SetPassword(std::move(password)); }

    // Whether another program replaced or changed the connected file since it was read.
    engine::FileOnDisk CheckFileOnDisk() { return ABSDatabase.CheckFileOnDisk(); }
    void CreateDatabase() { ABSDatabase.CreateDatabase(); }
    // A wrong password or a damaged file raises.
    void Open() { ABSDatabase.Open(); }
    // Any error is swallowed: closing is what every caller wants, whatever the file says.
    void Close();
    // Re-encrypts the disconnected database; false when the engine reported problems.
    bool ChangePassword(std::string_view newPassword);
    // The disconnected database copied to a backup, or replaced by one (false, nothing
    // changed, while another program holds it); errors raise.
    void BackupTo(const std::string& backupName) { ABSDatabase.BackupTo(backupName); }
    bool RestoreFrom(const std::string& backupName) { return ABSDatabase.RestoreFrom(backupName); }

    // Changes between StartTransaction and Commit reach the file together, or with
    // Rollback not at all.
    void StartTransaction() { ABSDatabase.StartTransaction(); }
    void Commit() { ABSDatabase.Commit(); }
    void Rollback() { ABSDatabase.Rollback(); }

    // The problems the integrity check finds in another vault file, opened read-only under
    // password; a wrong password or a file that is no database raises.
    static std::vector<std::string> CheckFile(const std::string& fileName,
                                              std::string_view password);

private:
    FileSystem& fs_;
};

} // namespace korvane
