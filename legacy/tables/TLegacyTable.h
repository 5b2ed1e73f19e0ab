#pragma once

#include "legacy/tables/DataManager.h"
#include "legacy/tables/TLegacyField.h"
#include "platform/os/Secret.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane::legacy {

class TLegacyDatabase;

// A table component: opens one table of a legacy database, visits its records in the
// order of an index, edits them, and creates, indexes and restructures tables.
class TLegacyTable {
public:
    TLegacyTable() = default;
    ~TLegacyTable();
    TLegacyTable(const TLegacyTable&) = delete;
    TLegacyTable& operator=(const TLegacyTable&) = delete;

    enum class State { Inactive, Browse, Edit, Insert };

    const std::string& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const std::string& name) { databaseName_ = name; }
    const std::string& SessionName() const { return sessionName_; }
    void SetSessionName(const std::string& name) { sessionName_ = name; }
    // 8-bit code-page text.
    const std::string& TableName() const { return tableName_; }
    void SetTableName(const std::string& name) { tableName_ = name; }
    // Field names separated by ";"; records are visited in the order of the first index
    // that leads with them. Empty: in the order of the record slots.
    const std::string& IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(const std::string& names) { indexFieldNames_ = names; }
    // New tables get one automatic ("@") index per field.
    bool AutoIndexes() const { return autoIndexes_; }
    void SetAutoIndexes(bool on) { autoIndexes_ = on; }
    // Records are always held in memory while a table is open; kept for callers that set it.
    bool CacheEnabled() const { return cacheEnabled_; }
    void SetCacheEnabled(bool on) { cacheEnabled_ = on; }
    // Records encrypted under a table password: the legacy database has none, so creating
    // such a table is refused and opening one fails.
    bool Encrypted() const { return encrypted_; }
    void SetEncrypted(bool on) { encrypted_ = on; }
    std::string_view Password() const { return password_.view(); }
    void SetPassword(std::string_view password) { password_ = SecretString(password); }
    void SetPassword(SecretString password) { password_ = std::move(password); }
    // Called with the table name and 0 to 100 while the table's indexes are built and while
    // a restructure copies the records.
    std::function<void(const std::string& tableName, int percent)> OnProgress;

    // Persistent fields, declared before opening; the open binds them by name.
    TLegacyField& AddField(const TLegacyFieldDef& def);
    // A calculated field is never stored and reads as NULL.
    TLegacyField& AddCalculatedField(const TLegacyFieldDef& def);
    // The definitions CreateTable uses, before the persistent fields it adds.
    std::vector<TLegacyFieldDef>& FieldDefs() { return fieldDefs_; }
    // The table's stored fields after every open; add to it, then RestructureTable.
    std::vector<TLegacyFieldDef>& RestructureFieldDefs() { return restructureFieldDefs_; }

    bool Exists();
    void Open();
    void Close();
    bool Active() const { return state_ != State::Inactive; }
    State DatasetState() const { return state_; }

    void First();
    void Next();
    bool Eof() const { return eof_; }
    int RecordCount() const;

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TLegacyField& Fields(int index) { return *fields_.at(index); }
    TLegacyField* FindField(const std::string& name);
    TLegacyField& FieldByName(const std::string& name);

    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();

    void CreateTable();
    // Fields separated by ";"; options are TLegacyIndexOption bits.
    void AddIndex(const std::string& name, const std::string& fields, std::uint8_t options);
    void RestructureTable();

private:
    friend class TLegacyField;
    TLegacyDatabase& database();
    void bindFields();
    void chooseOrder();
    void snapshotOrder();
    void moveTo(std::size_t position);
    void moveToSlot(std::int32_t slot);
    void fillRestructureFieldDefs();
    void requireActive(const char* operation) const;
    TLegacyDataManager::ProgressHandler progressHandler();
    // Stored fields and row-id sequence of a new table made from definitions.
    static TLegacyDataManager::NewTable describeNewTable(const std::vector<TLegacyFieldDef>& defs);
    static void copyRecords(const TLegacyDataManager& from, TLegacyDataManager& to,
                            const TLegacyDataManager::ProgressHandler& progress);

    std::string databaseName_;
    std::string sessionName_ = "Default";
    std::string tableName_;
    std::string indexFieldNames_;
    bool autoIndexes_ = false;
    bool cacheEnabled_ = true;
    bool encrypted_ = false;
    SecretString password_;
    std::vector<std::unique_ptr<TLegacyField>> persistent_;
    std::vector<std::unique_ptr<TLegacyField>> defaultFields_;
    std::vector<TLegacyField*> fields_;
    std::vector<TLegacyFieldDef> fieldDefs_;
    std::vector<TLegacyFieldDef> restructureFieldDefs_;

    State state_ = State::Inactive;
    TLegacyDatabase* openedIn_ = nullptr;
    std::shared_ptr<TLegacyDataManager> data_;
    int orderIndex_ = -1; // index whose order is visited, -1 for slot order
    std::vector<std::int32_t> visit_;
    std::size_t position_ = 0;
    bool eof_ = true;
    RecordBytes buffer_;
};

} // namespace korvane::legacy
