#include "korvane/data/Data.h"

#include <exception>

namespace korvane {

TDataMod::TDataMod() {
    ABSDatabase.SetDatabaseName("ABSData");
    ABSDatabase.SetExclusive(false);
    ABSDatabase.SetMaxConnections(500);
    ABSDatabase.SetMultiUser(false);
    ABSDatabase.SetSessionName("Default");
    ABSDatabase.SetSilentMode(true);
}

TDataMod::~TDataMod() {
    Close();
}

void TDataMod::Close() {
    try {
        ABSDatabase.Close();
    } catch (const std::exception&) {
    }
}

bool TDataMod::ChangePassword(const std::string& newPassword) {
    return ABSDatabase.ChangePassword(newPassword).empty();
}

} // namespace korvane
