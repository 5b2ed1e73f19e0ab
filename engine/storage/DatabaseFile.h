#pragma once

#include "engine/storage/DiskPageManager.h"
#include "engine/storage/StorageSession.h"

#include <memory>
#include <set>
#include <string>

namespace korvane::engine {

// An open database file above the page level: the system directory, the active-sessions
// area and the table list, and the connections made to it.
class TABSDatabaseFile {
public:
    static constexpr int32_t kDefaultMaxConnections = 500;

    // Creates a new file: PFS page 0, EAM page 1, the system directory at page 2, the
    // active-sessions area of maxConnections bytes and an empty table list, committed.
    // The file is closed again.
    static void CreateDatabase(const CreateDatabaseRequest& request,
                               int32_t maxConnections = kDefaultMaxConnections,
                               FileSystem& fs = osFileSystem());

    // The process's one open object for that file: the one already open (after checking
    // the password against it) or a newly opened one. It closes when the last holder
    // lets go. An exclusive request while others hold the file: "in use".
    static std::shared_ptr<TABSDatabaseFile> OpenShared(const OpenDatabaseRequest& request,
                                                        FileSystem& fs = osFileSystem());

    explicit TABSDatabaseFile(FileSystem& fs = osFileSystem()) : manager_(fs) {}
    void Open(const OpenDatabaseRequest& request);
    void Close();

    // A new connection. Single-user: the file locks every byte of the active-sessions area
    // once for all its connections (until it closes); when another process holds them the
    // file continues read-only. Multi-user: the connection locks one free byte. Mixing the
    // two modes gives native error 20235. An exclusive open is always single-user.
    std::unique_ptr<StorageSession> Connect(bool multiUser = false);

    TABSDiskPageManager& pageManager() { return manager_; }
    bool readOnly() const { return manager_.readOnly(); }
    bool repairNeeded() const { return manager_.repairNeeded(); }
    int32_t maxConnections() const { return maxConnections_; }
    int32_t tableListPageNo() const { return tableListPageNo_; }
    int32_t activeSessionsPageNo() const { return activeSessionsPageNo_; }

private:
    // File positions of the active-sessions area's bytes.
    std::vector<uint64_t> activeSessionPositions(StorageSession& session);

    TABSDiskPageManager manager_;
    int32_t tableListPageNo_ = -1;
    int32_t activeSessionsPageNo_ = -1;
    int32_t maxConnections_ = 0;
    bool exclusive_ = false;
    bool singleUserHeld_ = false;
    std::set<uint64_t> multiUserBytes_;
};

} // namespace korvane::engine
