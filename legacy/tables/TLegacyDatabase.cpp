#include "legacy/tables/TLegacyDatabase.h"

#include "legacy/tables/LegacyTableError.h"
#include "legacy/tables/TLegacyTable.h"
#include "platform/os/Collation.h"
#include "platform/os/ScopeGuard.h"

#include <algorithm>
#include <mutex>

namespace korvane::legacy {

namespace {

// Every live database component, so that tables and queries find theirs by name.
std::mutex registryLock;
// Callers must hold registryLock while they use the returned list.
std::vector<TLegacyDatabase*>& registry() {
    static std::vector<TLegacyDatabase*> databases;
    return databases;
}

// Table names differing only in ASCII case share one entry, and so one loaded copy.
std::string tableKey(const std::string& name) {
    std::string key = name;
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return key;
}

} // namespace

TLegacyDatabase::TLegacyDatabase(std::shared_ptr<ContainerStore> store) : store_(std::move(store)) {
    std::lock_guard lock(registryLock);
    registry().push_back(this);
}

TLegacyDatabase::~TLegacyDatabase() {
    Close();
    std::lock_guard lock(registryLock);
    auto& databases = registry();
    databases.erase(std::remove(databases.begin(), databases.end(), this), databases.end());
}

TLegacyDatabase* TLegacyDatabase::Find(const std::string& databaseName,
                                       const std::string& sessionName) {
    std::lock_guard lock(registryLock);
    for (TLegacyDatabase* database : registry()) {
        if (compareTextIgnoringAsciiCase(database->databaseName_, databaseName) == 0 &&
            compareTextIgnoringAsciiCase(database->sessionName_, sessionName) == 0) {
            return database;
        }
    }
    return nullptr;
}

bool TLegacyDatabase::Exists() {
    return Connected() || store_->exists(fileName_);
}

void TLegacyDatabase::Open() {
    if (Connected()) {
        return;
    }
    try {
        OpenedContainer container = store_->open(fileName_, password_.view(), inMemory_);
        files_ = std::move(container.files);
        if (!container.encrypted) {
            password_.clear();
        }
    } catch (const std::exception&) {
        throw ELegacyTableError("TLegacyDatabase.Open - Invalid password or corrupted database "
                                "file.");
    }
}

void TLegacyDatabase::Close() {
    // Walks a copy, so a table that detaches itself while closing cannot upset the loop.
    for (TLegacyTable* table : std::vector<TLegacyTable*>(components_)) {
        table->Close();
    }
    // Dropped before files_, from which the managers were built, and whatever their user counts.
    tables_.clear();
    files_.reset();
}

InnerFileSystem& TLegacyDatabase::Files() {
    Open();
    return *files_;
}

std::shared_ptr<TLegacyDataManager>
TLegacyDatabase::AcquireTable(const std::string& tableName, std::string_view password,
                              const TLegacyDataManager::ProgressHandler& progress) {
    OpenTable& table = tables_[tableKey(tableName)];
    if (!table.data) {
        auto undo = onFailure([&] { tables_.erase(tableKey(tableName)); });
        table.data = std::make_shared<TLegacyDataManager>(Files(), tableName, password, progress);
    }
    ++table.users;
    return table.data;
}

void TLegacyDatabase::ReleaseTable(const std::string& tableName) {
    auto it = tables_.find(tableKey(tableName));
    // An unknown name is ignored, which RestructureTable relies on when it releases a new table
    // that was never acquired.
    if (it != tables_.end() && --it->second.users <= 0) {
        tables_.erase(it);
    }
}

bool TLegacyDatabase::TableInUse(const std::string& tableName) const {
    return tables_.count(tableKey(tableName)) != 0;
}

void TLegacyDatabase::Attach(TLegacyTable* table) {
    if (std::find(components_.begin(), components_.end(), table) == components_.end()) {
        components_.push_back(table);
    }
}

void TLegacyDatabase::Detach(TLegacyTable* table) {
    components_.erase(std::remove(components_.begin(), components_.end(), table),
                      components_.end());
}

} // namespace korvane::legacy
