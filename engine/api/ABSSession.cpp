/*
 * Keeps the sessions of the process in one list and, in each session, the databases that can be
 * found by alias. A session enters the list in its constructor and leaves it in its destructor,
 * under the list's mutex; its databases are guarded by its own recursive mutex. OpenDatabase looks
 * up an alias, creates a temporary database when there is none, and connects the result.
 */
#include "engine/api/ABSSession.h"

#include "engine/api/ABSDatabase.h"
#include "platform/db/DatabaseError.h"
#include "platform/os/Collation.h"

#include <algorithm>

namespace korvane::engine {
namespace {

struct SessionList {
    std::mutex mutex;
    std::vector<TABSSession*> sessions;
};

SessionList& sessionList() {
    // Built on first use, at the latest by the constructor of the Default session, so it is
    // destroyed after that session has removed itself.
    static SessionList list;
    return list;
}

} // namespace

TABSSession::TABSSession(const std::string& sessionName) : sessionName_(sessionName) {
    SessionList& list = sessionList();
    std::lock_guard<std::mutex> guard(list.mutex);
    // The check and the insertion share one lock, so two threads cannot both register the same
    // name.
    for (TABSSession* session : list.sessions)
        if (compareTextIgnoringAsciiCase(session->sessionName_, sessionName) == 0)
            db::raiseDatabaseError("Duplicate session name '%s'", sessionName);
    list.sessions.push_back(this);
}

TABSSession::~TABSSession() {
    // Destroys the owned databases while mutex_ still exists; being declared after temporary_, it
    // would otherwise be destroyed before them.
    temporary_.clear();
    SessionList& list = sessionList();
    std::lock_guard<std::mutex> guard(list.mutex);
    std::erase(list.sessions, this);
}

TABSSession& TABSSession::Default() {
    static TABSSession session("Default");
    return session;
}

TABSSession* TABSSession::Find(const std::string& sessionName) {
    // Must come before the lock: the first call constructs a session, whose constructor takes this
    // same non-recursive mutex.
    Default();
    SessionList& list = sessionList();
    std::lock_guard<std::mutex> guard(list.mutex);
    for (TABSSession* session : list.sessions)
        if (compareTextIgnoringAsciiCase(session->sessionName_, sessionName) == 0)
            return session;
    return nullptr;
}

TABSDatabase* TABSSession::FindDatabase(const std::string& databaseName) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    for (TABSDatabase* database : databases_)
        if (!databaseName.empty() &&
            compareTextIgnoringAsciiCase(database->DatabaseName(), databaseName) == 0)
            return database;
    return nullptr;
}

TABSDatabase& TABSSession::OpenDatabase(const std::string& databaseName) {
    // Held from lookup to Open, so an alias is not created twice; FindDatabase takes it again,
    // hence the recursive mutex.
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    TABSDatabase* database = FindDatabase(databaseName);
    if (!database) {
        auto temporary = std::make_unique<TABSDatabase>();
        temporary->SetSessionName(sessionName_);
        temporary->SetDatabaseName(databaseName);
        temporary->SetDatabaseFileName(databaseName);
        temporary->SetSilentMode(true);
        temporary->SetKeepConnection(keepConnections_);
        database = temporary.get();
        temporary_.push_back(std::move(temporary));
    }
    database->Open();
    return *database;
}

std::vector<TABSDatabase*> TABSSession::Databases() {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return databases_;
}

void TABSSession::addDatabase(TABSDatabase* database) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    databases_.push_back(database);
}

void TABSSession::removeDatabase(TABSDatabase* database) {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    std::erase(databases_, database);
}

} // namespace korvane::engine
