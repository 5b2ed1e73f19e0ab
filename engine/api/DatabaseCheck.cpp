#include "engine/api/DatabaseCheck.h"

#include "engine/api/ABSDatabase.h"
#include "engine/api/Guid.h"
#include "engine/storage/IntegrityCheck.h"

namespace korvane::engine {

namespace {

// The check reads each page of the file about once, so a full cache would only keep pages it
// is done with: beside the open vault's own cache, the check of the day's copy held 1,000
// more page images (4 MB) for no gain.
constexpr size_t kCheckCachePages = 64;

} // namespace

std::vector<std::string> CheckDatabase(TABSDatabase& database) {
    auto lock = database.LockForRead();
    return CheckIntegrity(database.File(), &TABSTableData::CheckContents);
}

std::vector<std::string> CheckDatabaseFile(const std::string& fileName, std::string_view password,
                                           FileSystem& fs) {
    TABSDatabase database(fs);
    database.SetDatabaseName("CheckDatabase" + newGuidText());
    database.SetDatabaseFileName(fileName);
    database.SetPassword(password);
    database.SetReadOnly(true);
    database.SetSilentMode(true);
    database.SetCachePages(kCheckCachePages);
    database.Open();
    return CheckDatabase(database);
}

} // namespace korvane::engine
