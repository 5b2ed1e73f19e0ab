#include "engine/api/DatabaseCheck.h"

#include "engine/api/ABSDatabase.h"
#include "engine/storage/IntegrityCheck.h"

namespace korvane::engine {

std::vector<std::string> CheckDatabase(TABSDatabase& database) {
    return CheckIntegrity(database.File(), &TABSTableData::CheckContents);
}

} // namespace korvane::engine
