#pragma once

#include <string>

namespace korvane {

// What the main window asks of the user's connection to Data.abs: the file, the master
// password, connecting and disconnecting, and the schema set-up after a connect. The
// connection module over the engine's database implements it.
class Connection {
public:
    virtual ~Connection() = default;

    virtual bool Connected() const = 0;
    virtual std::string DatabaseFileName() const = 0;
    virtual void SetDatabaseFileName(const std::string& fileName) = 0;
    // The database file is present.
    virtual bool Exists() const = 0;
    // The password of the next connect; only stored.
    virtual void SetPassword(const std::string& password) = 0;
    // A new, empty database file at DatabaseFileName.
    virtual void CreateDatabase() = 0;
    // Re-encrypts the disconnected database under newPassword; false when the engine met
    // problems.
    virtual bool ChangePassword(const std::string& newPassword) = 0;
    // Connects; a wrong password or a damaged file raises an exception.
    virtual void Open() = 0;
    // Disconnects; swallows any error.
    virtual void Close() = 0;
    // Creates missing tables and indexes and upgrades older tables; runs after every
    // successful connect of the login.
    virtual void SetUpSchema() = 0;
};

} // namespace korvane
