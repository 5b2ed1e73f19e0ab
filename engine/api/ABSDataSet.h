#pragma once

#include "platform/db/DataSet.h"

#include <string>

namespace korvane::engine {

class TABSDatabase;
class TABSSession;

// What tables and queries share: the database they find through their session by
// alias, opened for them when it is not connected.
class TABSDataSet : public db::TDataSet {
public:
    TABSDataSet() = default;

    const std::string& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const std::string& name);
    const std::string& SessionName() const { return sessionName_; }
    void SetSessionName(const std::string& name);
    bool InMemory() const { return false; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    std::string CurrentVersion() const;
    bool CanModify() const override;

    // The database this dataset works on while open; null when closed.
    TABSDatabase* Database() const { return database_; }

protected:
    // Finds the database (connecting it if needed) and registers this dataset on it.
    TABSDatabase& attachDatabase();
    void detachDatabase();
    // The database by alias without registering: for operations on a closed dataset.
    // `opened` tells whether this call connected it.
    TABSDatabase& findDatabase(bool& opened);

private:
    // The session by SessionName, for a dataset that names its database; raises otherwise.
    TABSSession& findSession() const;

    std::string databaseName_;
    std::string sessionName_ = "Default";
    bool readOnly_ = false;
    TABSDatabase* database_ = nullptr;
};

} // namespace korvane::engine
