/*
 * Configures the program's database connection and simplifies the engine's answers: errors on
 * closing are dropped, and a list of problems becomes true or false.
 */
#include "korvane/data/Data.h"

#include "engine/api/DatabaseCheck.h"

#include <exception>

namespace korvane {

// ABSDatabase is declared before fs_ and so is built first: it must take the parameter, since fs_
// is not bound yet.
TDataMod::TDataMod(FileSystem& fs) : ABSDatabase(fs), fs_(fs) {
    ABSDatabase.SetDatabaseName("ABSData");
    ABSDatabase.SetExclusive(false);
    ABSDatabase.SetMaxConnections(500);
    ABSDatabase.SetMultiUser(false);
    ABSDatabase.SetSessionName("Default");
    ABSDatabase.SetSilentMode(true);
}

// Relies on Close catching std::exception: one leaving a destructor would end the program.
TDataMod::~TDataMod() {
    Close();
}

void TDataMod::Close() {
    try {
        ABSDatabase.Close();
    } catch (const std::exception&) {
    }
}

bool TDataMod::ChangePassword(std::string_view newPassword) {
    return ABSDatabase.ChangePassword(newPassword).empty();
}

std::vector<std::string> TDataMod::CheckFile(const std::string& fileName,
                                             std::string_view password) {
    return engine::CheckDatabaseFile(fileName, password);
}

} // namespace korvane
