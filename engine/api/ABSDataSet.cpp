/*
 * Ties a dataset to its database by name: the session is looked up first, then the database in it,
 * under the session's lock. attachDatabase and detachDatabase frame the time a dataset is open,
 * while findDatabase serves one that stays closed. The names can change only while the dataset is
 * inactive.
 */
#include "engine/api/ABSDataSet.h"

#include "engine/api/ABSDatabase.h"
#include "engine/api/ABSSession.h"
#include "platform/db/DatabaseError.h"

namespace korvane::engine {

void TABSDataSet::SetDatabaseName(const std::string& name) {
    if (Active())
        db::raiseDatabaseError(db::errors::kOpenDataSet);
    databaseName_ = name;
}

void TABSDataSet::SetSessionName(const std::string& name) {
    if (Active())
        db::raiseDatabaseError(db::errors::kOpenDataSet);
    sessionName_ = name;
}

std::string TABSDataSet::CurrentVersion() const {
    return TABSDatabase::kCurrentVersion;
}

bool TABSDataSet::CanModify() const {
    return !readOnly_ && !(database_ && database_->ReadOnly());
}

TABSSession& TABSDataSet::findSession() const {
    if (databaseName_.empty())
        db::raiseDatabaseError(db::errors::kDatabaseNameMissing);
    TABSSession* session = TABSSession::Find(sessionName_);
    if (!session)
        db::raiseDatabaseError(db::errors::kDatabaseOpenError);
    return *session;
}

TABSDatabase& TABSDataSet::findDatabase(bool& opened) {
    TABSSession& session = findSession();
    std::lock_guard<std::recursive_mutex> guard(session.Lock());
    TABSDatabase* database = session.FindDatabase(databaseName_);
    // Read before Open below, which would make it false for a database this call connects.
    opened = !database || !database->Connected();
    return database ? (database->Open(), *database) : session.OpenDatabase(databaseName_);
}

TABSDatabase& TABSDataSet::attachDatabase() {
    TABSSession& session = findSession();
    std::lock_guard<std::recursive_mutex> guard(session.Lock());
    TABSDatabase* database = session.FindDatabase(databaseName_);
    // A database the session already knows is opened through AcquireForDataSet, which counts the
    // open if it had to make it.
    if (database)
        database->AcquireForDataSet();
    else
        database = &session.OpenDatabase(databaseName_);
    database->AddDataSet(this);
    database_ = database;
    return *database;
}

void TABSDataSet::detachDatabase() {
    if (!database_)
        return;
    TABSDatabase* database = database_;
    database_ = nullptr;
    // The dataset leaves the list first: ReleaseForDataSet closes the database only once that list
    // is empty.
    database->RemoveDataSet(this);
    database->ReleaseForDataSet();
}

} // namespace korvane::engine
