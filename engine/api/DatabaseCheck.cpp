/*
 * Runs the integrity check on an open database under a read lock, or on a file by opening it
 * temporarily. The file variant passes its database to the first, so both give the same list.
 */
#include "engine/api/DatabaseCheck.h"

#include "engine/api/ABSDatabase.h"
#include "engine/api/Guid.h"
#include "engine/storage/IntegrityCheck.h"

namespace korvane::engine {

std::vector<std::string> CheckDatabase(TABSDatabase& database) {
    auto lock = database.LockForRead();
    return CheckIntegrity(database.File(), &TABSTableData::CheckContents);
}

std::vector<std::string> CheckDatabaseFile(const std::string& fileName,
                                           const std::string& password) {
    TABSDatabase database;
    // The GUID keeps this temporary name from matching that of another open database.
    database.SetDatabaseName("CheckDatabase" + newGuidText());
    database.SetDatabaseFileName(fileName);
    database.SetPassword(password);
    database.SetReadOnly(true);
    database.SetSilentMode(true);
    database.Open();
    return CheckDatabase(database);
}

} // namespace korvane::engine
