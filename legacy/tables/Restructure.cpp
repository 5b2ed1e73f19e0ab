#include "legacy/tables/LegacyTableError.h"
#include "legacy/tables/TLegacyDatabase.h"
#include "legacy/tables/TLegacyTable.h"
#include "platform/os/Collation.h"
#include "platform/os/ScopeGuard.h"

#include <algorithm>
#include <cstring>

namespace korvane::legacy {

namespace {

const std::string kRestructure = "Error in TLegacyDataset.RestructureTable - ";

// The old table's indexes in the new table's field numbers; automatic indexes are dropped.
std::vector<LegacyIndexDef> carriedIndexes(const TLegacyDataManager& from,
                                           const TLegacyDataManager::NewTable& to) {
    std::vector<LegacyIndexDef> indexes;
    for (LegacyIndexDef index : from.indexes()) {
        if (index.automatic()) {
            continue;
        }
        for (std::int32_t& field : index.fields) {
            if (field < 0) {
                continue;
            }
            const std::string& name = from.fields()[field].name;
            auto it = std::find_if(to.fields.begin(), to.fields.end(), [&](const StoredField& f) {
                return compareTextIgnoringAsciiCase(f.name, name) == 0;
            });
            if (it == to.fields.end()) {
                throw ELegacyTableError("Index \"" + index.name + "\" needs field \"" + name +
                                        "\", which the new structure lacks.");
            }
            field = static_cast<std::int32_t>(it - to.fields.begin());
        }
        indexes.push_back(std::move(index));
    }
    return indexes;
}

// Best effort while a failure is already on its way to the caller.
void dropQuietly(InnerFileSystem& files, const std::string& tableName) {
    try {
        TLegacyDataManager::deleteTable(files, tableName);
    } catch (const Exception&) {
    }
}

} // namespace

void TLegacyTable::copyRecords(const TLegacyDataManager& from, TLegacyDataManager& to,
                               const TLegacyDataManager::ProgressHandler& progress) {
    // Each old field's place in the new table: the field of the same name, or else the field
    // at the same position when the old table lacks its name and the type is the same (a
    // renamed field); -1 when the value has nowhere to go.
    const auto& oldFields = from.fields();
    const auto& newFields = to.fields();
    std::vector<int> target(oldFields.size(), -1);
    for (std::size_t i = 0; i < oldFields.size(); ++i) {
        target[i] = to.fieldNumber(oldFields[i].name);
        if (target[i] < 0 && i < newFields.size() && from.fieldNumber(newFields[i].name) < 0 &&
            newFields[i].type == oldFields[i].type) {
            target[i] = static_cast<int>(i);
        }
    }
    DataBatch batch(to);
    int reported = -1;
    for (std::int32_t slot = 0; slot < from.recordCount(); ++slot) {
        const int percent = static_cast<int>(
            std::int64_t{slot} * TLegacyDataManager::kAllDonePercent / from.recordCount());
        if (progress && percent != reported) {
            progress(percent);
            reported = percent;
        }
        const RecordBytes& old = from.record(slot);
        RecordBytes record = to.blank();
        for (std::size_t i = 0; i < oldFields.size(); ++i) {
            if (target[i] < 0 || isFieldNull(old, from.layout(), i)) {
                continue;
            }
            const StoredField& source = oldFields[i];
            const StoredField& dest = newFields[target[i]];
            if (source.type == dest.type && source.size == dest.size) {
                std::memcpy(record.data() + dest.offset, old.data() + source.offset, source.size);
            } else {
                setFieldText(dest, record.data() + dest.offset,
                             fieldText(source, old.data() + source.offset));
            }
            setFieldNull(record, to.layout(), target[i], false);
        }
        setRecordRowId(record, to.layout(), recordRowId(old, from.layout()));
        to.insertRecord(std::move(record), true);
    }
    to.raiseSequence(from.header().sequenceValue);
    batch.finish();
    if (progress) {
        progress(TLegacyDataManager::kAllDonePercent);
    }
}

// The table's files move to a backup name, a new table is made under the table's name from
// RestructureFieldDefs, and the records are copied over. Any failure gives the backup its
// name back, so the table is either restructured or as it was.
void TLegacyTable::RestructureTable() {
    if (Active()) {
        throw ELegacyTableError("Error in TLegacyDataset.InternalRestructureTable - table is "
                                "opened.");
    }
    TLegacyDatabase& db = database();
    if (db.TableInUse(tableName_)) {
        throw ELegacyTableError("TLegacyDataSet.InternalRestructureTable - Table is busy, table " +
                                tableName_);
    }
    InnerFileSystem& files = db.Files();
    std::string backup = tableName_ + "_backup";
    for (int counter = 0; TLegacyDataManager::tableExists(files, backup); ++counter) {
        backup = tableName_ + "_backup" + std::to_string(counter);
    }
    if (!TLegacyDataManager::renameTable(files, tableName_, backup)) {
        throw ELegacyTableError(kRestructure + "cannot rename table " + tableName_ + ".");
    }

    std::shared_ptr<TLegacyDataManager> old;
    {
        auto undo = onFailure([&] { TLegacyDataManager::renameTable(files, backup, tableName_); });
        old = db.AcquireTable(backup, password_.view(), progressHandler());
    }
    auto giveBackupItsName = [&] {
        db.ReleaseTable(tableName_);
        old.reset();
        db.ReleaseTable(backup);
        dropQuietly(files, tableName_);
        TLegacyDataManager::renameTable(files, backup, tableName_);
    };

    std::shared_ptr<TLegacyDataManager> fresh;
    try {
        TLegacyDataManager::NewTable table = describeNewTable(restructureFieldDefs_);
        table.indexes = carriedIndexes(*old, table);
        TLegacyDataManager::createTable(files, tableName_, table);
        fresh = db.AcquireTable(tableName_, password_.view(), progressHandler());
    } catch (const std::exception& error) {
        giveBackupItsName();
        throw ELegacyTableError(kRestructure + error.what());
    }

    try {
        copyRecords(*old, *fresh, progressHandler());
    } catch (const std::exception& error) {
        fresh.reset();
        giveBackupItsName();
        throw ELegacyTableError(kRestructure + "error while saving data. Restructure aborted. " +
                                error.what());
    }
    fresh.reset();
    old.reset();
    db.ReleaseTable(tableName_);
    db.ReleaseTable(backup);
    TLegacyDataManager::deleteTable(files, backup);
}

} // namespace korvane::legacy
