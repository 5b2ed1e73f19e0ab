#pragma once

#include "legacy/tables/DataManager.h"
#include "legacy/tables/InnerFiles.h"
#include "platform/os/Secret.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane::legacy {

class TLegacyTable;

// A legacy database: one container file and the tables in it. Tables and queries find it
// by DatabaseName within their session. Tables opened by several components share one
// open table.
class TLegacyDatabase {
public:
    explicit TLegacyDatabase(std::shared_ptr<ContainerStore> store);
    ~TLegacyDatabase();
    TLegacyDatabase(const TLegacyDatabase&) = delete;
    TLegacyDatabase& operator=(const TLegacyDatabase&) = delete;

    const std::string& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const std::string& name) { databaseName_ = name; }
    // The container file, as the store names files.
    const std::string& DatabaseFileName() const { return fileName_; }
    void SetDatabaseFileName(const std::string& fileName) { fileName_ = fileName; }
    // 8-bit code-page text; forgotten once an unencrypted container is open.
    std::string_view Password() const { return password_.view(); }
    void SetPassword(std::string_view password) { password_ = SecretString(password); }
    void SetPassword(SecretString password) { password_ = std::move(password); }
    const std::string& SessionName() const { return sessionName_; }
    void SetSessionName(const std::string& name) { sessionName_ = name; }
    bool InMemory() const { return inMemory_; }
    void SetInMemory(bool inMemory) { inMemory_ = inMemory; }

    // When not connected: whether the container file exists.
    bool Exists();
    bool Connected() const { return files_ != nullptr; }
    // Opens the container, creating an empty one when the file does not exist.
    void Open();
    // Closes the tables, then the container.
    void Close();

    // The open container's inner files; opens the database when needed.
    InnerFileSystem& Files();

    // The database of that name in that session, or null.
    static TLegacyDatabase* Find(const std::string& databaseName, const std::string& sessionName);

    // Opens a table for one more user, or shares the one already open.
    std::shared_ptr<TLegacyDataManager>
    AcquireTable(const std::string& tableName, std::string_view password,
                 const TLegacyDataManager::ProgressHandler& progress);
    void ReleaseTable(const std::string& tableName);
    // Whether any component has the table open.
    bool TableInUse(const std::string& tableName) const;

    // Table components bound to this database, so that Close closes them.
    void Attach(TLegacyTable* table);
    void Detach(TLegacyTable* table);

private:
    struct OpenTable {
        std::shared_ptr<TLegacyDataManager> data;
        int users = 0;
    };
    std::shared_ptr<ContainerStore> store_;
    std::string databaseName_;
    std::string fileName_;
    SecretString password_;
    std::string sessionName_ = "Default";
    bool inMemory_ = false;
    std::shared_ptr<InnerFileSystem> files_;
    std::map<std::string, OpenTable> tables_; // by lower-case name
    std::vector<TLegacyTable*> components_;
};

} // namespace korvane::legacy
