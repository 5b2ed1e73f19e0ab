#include "migrava/EngineDatabase.h"

#include "engine/api/ABSEngineError.h"
#include "platform/db/Field.h"

#include <memory>

namespace korvane::migrava {

namespace {

constexpr const char* kDatabaseName = "Data";

} // namespace

TEngineTable::TEngineTable(const std::string& databaseName, const std::string& tableName,
                           const std::vector<std::pair<std::string, int>>& fields) {
    Table.SetDatabaseName(databaseName);
    Table.SetTableName(tableName);
    for (const auto& [name, size] : fields) {
        Table.Fields().Add(std::make_unique<db::TStringField>(name, size));
    }
}

void TEngineTable::AddIndex(const std::string& name, const std::string& fields, bool primary) {
    db::TIndexOptions options;
    if (primary) {
        options.Include(db::TIndexOption::ixPrimary);
    }
    Table.AddIndex(name, fields, options);
}

bool TEngineTable::Refused(const std::exception& error) const {
    // The table wraps its key and not-null checks so; they run before the row is written.
    const auto* engineError = dynamic_cast<const engine::EABSEngineError*>(&error);
    return engineError && engineError->ErrorCode() == engine::engineError::Wrapped;
}

TEngineDatabase::TEngineDatabase()
    : ABSPasswordTbl(kDatabaseName, "Passwords",
                     {{"Site", 255},
                      {"UserName", 40},
                      {"Note", 255},
                      {"URL", 255},
                      {"Password", 40},
                      {"Category", 2}}),
      ABSCategoryTbl(kDatabaseName, "Categories", {{"Label", 25}, {"Code", 2}}) {
    Database.SetDatabaseName(kDatabaseName);
    Database.SetExclusive(true);
    Database.SetMultiUser(false);
    Database.SetSilentMode(true);
    Database.SetMaxConnections(500);
}

void TEngineDatabase::ChangePassword(const std::string& password) {
    // The log of a rebuild of the still empty file is of no use to the conversion.
    Database.ChangePassword(password);
}

} // namespace korvane::migrava
