/*
 * Stands in for the database connection with a plain text file that stores the password.
 * CreateDatabase makes the file, ChangePassword writes to it, and Open compares its first line
 * with the password set before. The two counters let a test see how often a connect succeeded and
 * the schema was set up.
 */
#pragma once

#include "korvane/data/Connection.h"
#include "platform/os/Exception.h"

#include <filesystem>
#include <fstream>

namespace korvane::test {

// A connection whose database file holds nothing but its master password, so that the
// window's paths can be walked before the engine is built in.
class FakeConnection : public Connection {
public:
    bool Connected() const override { return connected_; }
    std::string DatabaseFileName() const override { return fileName_; }
    void SetDatabaseFileName(const std::string& fileName) override { fileName_ = fileName; }
    bool Exists() const override { return std::filesystem::exists(fileName_); }
    void SetPassword(const std::string& password) override { password_ = password; }
    void CreateDatabase() override { std::ofstream(fileName_) << ""; }
    bool ChangePassword(const std::string& newPassword) override {
        // Opening the stream empties the file first, so the new password replaces the old one. No
        // open connection is needed.
        std::ofstream(fileName_) << newPassword;
        password_ = newPassword;
        return true;
    }
    void Open() override {
        std::ifstream file(fileName_);
        std::string stored;
        std::getline(file, stored);
        // A missing file gets its own error, ahead of the password comparison.
        if (!file.is_open() && !Exists())
            throw Exception("Database file not found");
        if (stored != password_)
            throw Exception("Wrong password");
        // Reached only when the passwords match, so failed tries are not counted in opens.
        connected_ = true;
        ++opens;
    }
    void Close() override { connected_ = false; }
    void SetUpSchema() override { ++schemaSetUps; }

    int opens = 0;
    int schemaSetUps = 0;

private:
    std::string fileName_;
    std::string password_;
    bool connected_ = false;
};

} // namespace korvane::test
