#pragma once

#include "legacy/tables/FieldValues.h"
#include "legacy/tables/IndexFile.h"
#include "legacy/tables/InnerFiles.h"
#include "legacy/tables/TableFile.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::legacy {

// The files of one open table: header, field definitions, every record (held in memory),
// and the record order of each index, kept sorted through every change. Each change
// increases the table's state and writes the header, the changed slot and the index file
// back, unless a batch defers those writes to its end.
class TLegacyDataManager {
public:
    // Called with 0 to kAllDonePercent while indexes are built.
    using ProgressHandler = std::function<void(int percent)>;
    static constexpr int kAllDonePercent = 100;

    // Opens the table's ".dat" and ".idx" files; the ".idx" file is created when missing and
    // the container is writable, and orders that cannot be trusted are built again.
    TLegacyDataManager(InnerFileSystem& files, const std::string& tableName,
                       std::string_view password, const ProgressHandler& progress);
    ~TLegacyDataManager();
    TLegacyDataManager(const TLegacyDataManager&) = delete;
    TLegacyDataManager& operator=(const TLegacyDataManager&) = delete;

    // What a new table is made of. Fields' offsets are computed here.
    struct NewTable {
        std::vector<StoredField> fields;
        std::vector<LegacyIndexDef> indexes;
        std::string sequenceName; // "id" when empty
        std::uint8_t showAutoInc = kRowIdHidden;
    };
    // Writes a new, empty table at version 4.5, replacing one of the same name.
    static void createTable(InnerFileSystem& files, const std::string& tableName,
                            const NewTable& table);
    static bool tableExists(InnerFileSystem& files, const std::string& tableName);
    // Removes every inner file of the table; throws when one cannot be removed.
    static void deleteTable(InnerFileSystem& files, const std::string& tableName);
    // Renames every inner file of the table; on failure the files renamed so far get their
    // old names back and the result is false.
    static bool renameTable(InnerFileSystem& files, const std::string& from, const std::string& to);

    const std::string& tableName() const { return tableName_; }
    const TableHeader& header() const { return header_; }
    const std::vector<StoredField>& fields() const { return fields_; }
    const RecordLayout& layout() const { return layout_; }
    std::int32_t recordCount() const { return header_.recordCount; }
    bool writable() const { return writable_; }
    const RecordBytes& record(std::int32_t slot) const { return records_[slot]; }
    const std::vector<LegacyIndexDef>& indexes() const { return indexes_; }
    const std::vector<std::int32_t>& order(std::size_t index) const { return orders_[index]; }
    // The stored field of that name (without regard to case), or -1.
    int fieldNumber(const std::string& name) const;
    // A record laid out for this table, every field NULL.
    RecordBytes blank() const { return blankRecord(layout_, fields_.size()); }

    // Which message a key violation carries: adding a record or posting an edit.
    enum class Operation { Add, Post };
    // Adds a record and returns its slot. Its row id is the next of the sequence unless
    // keepRowId asks to keep the one it carries (the sequence then follows it).
    std::int32_t insertRecord(RecordBytes record, bool keepRowId = false);
    void updateRecord(std::int32_t slot, RecordBytes record);
    // Moves the last record into the slot and shortens the table by one record.
    void deleteRecord(std::int32_t slot);
    // Lets the row-id sequence continue from at least value.
    void raiseSequence(std::int32_t value);
    // Appends an index, builds its order and writes the index file.
    void addIndex(LegacyIndexDef index);

    // Defers writing the changed slots, the header and the index file until the last
    // endBatch.
    void beginBatch() { ++batchDepth_; }
    void endBatch();

    // Compares two records by an index's key; ties are broken by nothing.
    int compareKeys(const LegacyIndexDef& index, const RecordBytes& a, const RecordBytes& b) const;

private:
    void readTable(std::string_view password);
    void loadIndexes(const ProgressHandler& progress);
    std::vector<std::int32_t> buildOrder(const LegacyIndexDef& index) const;
    void checkUnique(const RecordBytes& record, std::int32_t ownSlot, Operation operation) const;
    void checkRequired(const RecordBytes& record) const;
    void placeInOrders(std::int32_t slot);
    void removeFromOrders(std::int32_t slot);
    void writeSlot(std::int32_t slot);
    void writeDirtySlots();
    void changed();
    void writeHeader();
    void writeIndexFile();
    [[noreturn]] void keyViolation(const std::string& prefix, const LegacyIndexDef& index) const;

    InnerFileSystem& files_;
    std::string tableName_;
    std::unique_ptr<InnerFile> dat_;
    std::unique_ptr<InnerFile> idx_;
    bool writable_ = false;
    TableHeader header_;
    std::vector<StoredField> fields_;
    RecordLayout layout_;
    std::vector<RecordBytes> records_;
    std::vector<LegacyIndexDef> indexes_;
    std::vector<std::vector<std::int32_t>> orders_;
    int batchDepth_ = 0;
    std::int32_t dirtyFirst_ = -1; // slots a batch changed and has not written yet
    std::int32_t dirtyLast_ = -1;
    bool pendingWrites_ = false;
};

// Keeps a batch open for a scope; the deferred writes happen when it ends.
class DataBatch {
public:
    explicit DataBatch(TLegacyDataManager& data) : data_(data) { data_.beginBatch(); }
    // Writes what the batch deferred; the destructor only does it when not called.
    void finish();
    ~DataBatch();

private:
    TLegacyDataManager& data_;
    bool finished_ = false;
};

} // namespace korvane::legacy
