#include "migrava/EngineDatabase.h"

#include "engine/api/DatabaseCheck.h"
#include "platform/db/Field.h"
#include "platform/os/Exception.h"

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
        // The order of adding sets the positions SetFieldAsString takes: in Passwords, 0 is Site
        // and 5 is Category.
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

TEngineDatabase::TEngineDatabase(FileSystem& fs)
    : Database(fs), ABSPasswordTbl(kDatabaseName, "Passwords",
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

std::vector<std::string> TEngineDatabase::Check() {
    return engine::CheckDatabase(Database);
}

void TEngineDatabase::Delete() {
    Database.DiscardDatabase();
}

void TEngineDatabase::ChangePassword(std::string_view password) {
    // A failed rebuild leaves the new file unencrypted: the conversion must stop, not copy
    // the sites into it.
    const std::string log = Database.ChangePassword(password);
    if (!log.empty())
        throw Exception("Cannot encrypt the new database: " + log);
}

} // namespace korvane::migrava
