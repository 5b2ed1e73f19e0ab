#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace korvane::engine {

class TABSDatabase;

// A named group of databases. The process-wide session "Default" always exists; datasets
// find their database in their session by alias, without case.
class TABSSession {
public:
    // Registers the session in the process-wide list; a name in use raises EDatabaseError.
    explicit TABSSession(const std::string& sessionName);
    ~TABSSession();
    TABSSession(const TABSSession&) = delete;
    TABSSession& operator=(const TABSSession&) = delete;

    static TABSSession& Default();
    // The registered session of that name (without case), or null.
    static TABSSession* Find(const std::string& sessionName);

    const std::string& SessionName() const { return sessionName_; }
    bool KeepConnections() const { return keepConnections_; }
    void SetKeepConnections(bool keep) { keepConnections_ = keep; }

    // The registered database of that alias (without case), or null.
    TABSDatabase* FindDatabase(const std::string& databaseName);
    // The database of that alias, connected. An unknown alias gets a temporary database
    // owned by the session: silent, its file name being the alias.
    TABSDatabase& OpenDatabase(const std::string& databaseName);
    std::vector<TABSDatabase*> Databases();

    // Held while databases are looked up, opened, created or closed.
    std::recursive_mutex& Lock() { return mutex_; }

private:
    friend class TABSDatabase;
    void addDatabase(TABSDatabase* database);
    void removeDatabase(TABSDatabase* database);

    std::string sessionName_;
    bool keepConnections_ = true;
    std::vector<TABSDatabase*> databases_;
    std::vector<std::unique_ptr<TABSDatabase>> temporary_;
    std::recursive_mutex mutex_;
};

} // namespace korvane::engine
