/*
 * Keeps a whole table in memory and writes its changes through to the .dat and .idx files. Opening
 * reads the header, the field definitions and the records, then takes the index orders from the
 * .idx file or sorts them anew. A record is known by its slot, its position in records_, and
 * orders_ holds for each index the slots in key order. A change is checked first, then made in
 * memory, then written; the state number in both files is raised with it, so that an outdated .idx
 * can be recognised. Inside a batch the slot, header and index writes of record changes wait until
 * the outermost batch ends.
 */
#include "legacy/tables/DataManager.h"

#include "legacy/tables/LegacyTableError.h"
#include "platform/os/Collation.h"

#include <algorithm>
#include <array>

namespace korvane::legacy {

namespace {

// The .dat file comes first, so a deletion that stops halfway has already removed the file by
// which tableExists knows the table.
const std::array<const char*, 4> kTableExtensions = {".dat", ".idx", ".bif", ".bdf"};
constexpr const char* kLineBreak = "\n";
// Records are read this many slots at a time.
constexpr std::int32_t kSlotsPerRead = 64;
// Tables older than this must be converted first, which this layer does not do.
constexpr double kOldestUnconvertedVersion = 2.199;

// For data that is useless in part, such as headers. The record loop in readTable checks its count
// itself in order to name the damaged record.
void readExact(InnerFile& file, std::uint64_t offset, void* buffer, std::size_t count) {
    if (file.readAt(offset, buffer, count) != count) {
        throw ELegacyTableError(kStreamReadError);
    }
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

} // namespace

TLegacyDataManager::TLegacyDataManager(InnerFileSystem& files, const std::string& tableName,
                                       std::string_view password, const ProgressHandler& progress)
    : files_(files), tableName_(tableName) {
    const std::string opening = "TLegacyDataset.OpenTable - table " + quoted(tableName);
    if (!files_.exists(tableName + ".dat")) {
        throw ELegacyTableError(opening + " does not exist.");
    }
    try {
        dat_ = files_.open(tableName + ".dat", !files_.readOnly());
    } catch (const Exception&) {
        throw ELegacyTableError(opening + " does not exist or some files of table are missed or "
                                          "locked.");
    }
    // Taken from the opened file and not from the request, since the file may have been opened
    // read-only all the same.
    writable_ = dat_->writable();
    readTable(password);
    try {
        const std::string idxName = tableName + ".idx";
        if (files_.exists(idxName)) {
            idx_ = files_.open(idxName, writable_);
        } else if (writable_) {
            idx_ = files_.create(idxName);
        }
    } catch (const Exception&) {
        throw ELegacyTableError(opening + " does not exist or some files of table are missed or "
                                          "locked.");
    }
    loadIndexes(progress);
}

TLegacyDataManager::~TLegacyDataManager() = default;

// Reads the file front to back, because each part gives the size of the next: the version and
// layout fix the header size, the header gives the field count, and the fields give the slot size.
void TLegacyDataManager::readTable(std::string_view password) {
    const std::uint64_t fileSize = dat_->size();
    std::array<unsigned char, kLongHeaderSize> start{};
    // A file may be shorter than the long header, so only the bytes present are read and their
    // number goes to the recognition.
    const std::size_t available =
        dat_->readAt(0, start.data(), std::min<std::uint64_t>(fileSize, start.size()));
    double version = 0;
    HeaderLayout headerLayout = HeaderLayout::Short;
    recogniseVersion(start.data(), available, fileSize, version, headerLayout);
    checkTableVersion(version, tableName_);
    if (version < kOldestUnconvertedVersion) {
        throw ELegacyTableError(
            writable_ ? "Error in TLegacyDataManager.ConvertToCurrentTable - tables older than "
                        "version 2.199 cannot be converted."
                      : "Error in TLegacyDataManager.ConvertToCurrentTable - table is in "
                        "ReadOnly mode!");
    }

    std::vector<unsigned char> bytes(headerSize(headerLayout));
    readExact(*dat_, 0, bytes.data(), bytes.size());
    header_ = decodeHeader(bytes.data(), headerLayout, version);
    if (header_.fieldCount < 0 || header_.recordCount < 0) {
        throw ELegacyTableError("TLegacyDataset.OpenTable - error.");
    }
    // A value that is neither of the two known ones is taken as shown.
    if (header_.showAutoInc != kRowIdHidden && header_.showAutoInc != kRowIdShown) {
        header_.showAutoInc = kRowIdShown;
    }
    if (header_.cipherUsed == 1) {
        throw ELegacyTableError(password.empty()
                                    ? "TLegacyDataset.OpenTable - no password specified."
                                    : "TLegacyDataset.OpenTable - tables encrypted under a table "
                                      "password are not supported.");
    }

    const std::size_t definitionSize = fieldDefinitionSize(version);
    // Dividing avoids an overflow from a damaged field count, and the subtraction cannot wrap
    // because the header was just read in full. If 1000 bytes followed the header and a definition
    // took 300, three fields would pass and four would be refused.
    if (static_cast<std::uint64_t>(header_.fieldCount) >
        (fileSize - bytes.size()) / definitionSize) {
        throw ELegacyTableError(kStreamReadError);
    }
    bytes.resize(header_.fieldCount * definitionSize);
    readExact(*dat_, headerSize(headerLayout), bytes.data(), bytes.size());
    for (std::int32_t i = 0; i < header_.fieldCount; ++i) {
        fields_.push_back(decodeFieldDefinition(bytes.data() + i * definitionSize, version));
        if (isBlobFieldType(fields_.back().type)) {
            throw ELegacyTableError("TLegacyDataset.OpenTable - tables with BLOB fields are not "
                                    "supported (field " +
                                    fields_.back().name + ").");
        }
    }
    layout_ = layRecords(fields_, header_);

    // The offset one past the last slot is where the file must end. A shorter file lacks records
    // and is refused; surplus bytes are cut off when the table is writable and otherwise ignored.
    const std::uint64_t expectedSize = layout_.slotOffset(header_.recordCount);
    if (fileSize < expectedSize) {
        throw ELegacyTableError("TLegacyDataset.OpenTable - error.");
    }
    if (fileSize > expectedSize && writable_) {
        dat_->setSize(expectedSize);
    }
    const std::size_t slotSize = layout_.slotSize();
    records_.reserve(header_.recordCount);
    std::vector<unsigned char> chunk;
    for (std::int32_t first = 0; first < header_.recordCount; first += kSlotsPerRead) {
        // The last read takes what is left: 150 records are read as 64, 64 and 22.
        const std::int32_t count = std::min(kSlotsPerRead, header_.recordCount - first);
        chunk.assign(count * slotSize, 0);
        const std::size_t read =
            dat_->readAt(layout_.slotOffset(first), chunk.data(), chunk.size());
        // A damaged page would turn its records into blank or partial rows; a copy of the
        // table would then lose them without a word.
        if (read != chunk.size()) {
            // Records are numbered from 1 in the message, and whole slots read before the damage
            // are skipped. With first 64, slots of 100 bytes and 250 bytes read, it names record
            // 64 + 1 + 2 = 67. A negative page number means no page is known, and the message
            // leaves it out.
            const std::int64_t page = dat_->lastDamagedPage();
            throw ELegacyTableError(
                "TLegacyDataManager.ReadRecords - table " + quoted(tableName_) +
                " is damaged: record " +
                std::to_string(first + 1 + static_cast<std::int32_t>(read / slotSize)) +
                " cannot be read" +
                (page >= 0 ? " (damaged page " + std::to_string(page) + ")" : "") + ".");
        }
        for (std::int32_t i = 0; i < count; ++i) {
            records_.emplace_back(chunk.begin() + i * slotSize, chunk.begin() + (i + 1) * slotSize);
        }
    }
}

// Fills indexes_ and orders_ in step, so that orders_[i] belongs to indexes_[i]. Needs the records
// in memory, because orders that cannot be taken from the file are sorted from them.
void TLegacyDataManager::loadIndexes(const ProgressHandler& progress) {
    std::vector<unsigned char> bytes;
    if (idx_) {
        bytes.resize(idx_->size());
        readExact(*idx_, 0, bytes.data(), bytes.size());
    }
    IndexFileContents contents = decodeIndexFile(bytes, header_.fieldCount, header_.recordCount);
    const bool lost = contents.definitionsLost;
    if (lost) {
        std::vector<std::string> names;
        names.reserve(fields_.size());
        for (const auto& field : fields_) {
            names.push_back(field.name);
        }
        // With the definitions lost, the automatic indexes are derived from the field names, but
        // only if more than one automatic name could still be read; otherwise the table goes on
        // without indexes.
        indexes_ = contents.automaticNamesRead > 1 ? automaticIndexes(names)
                                                   : std::vector<LegacyIndexDef>{};
    } else {
        indexes_ = std::move(contents.indexes);
    }
    // Stored orders are used only if they were written at the same state as the header. A
    // different state means that one file was written without the other, and the slots could then
    // be out of order or missing.
    if (!lost && contents.state == header_.state && contents.orders.size() == indexes_.size()) {
        orders_ = std::move(contents.orders);
        return;
    }
    if (progress) {
        progress(0);
    }
    for (std::size_t i = 0; i < indexes_.size(); ++i) {
        orders_.push_back(buildOrder(indexes_[i]));
        if (progress) {
            // Progress is the share of indexes finished: the third of four reports three quarters
            // of kAllDonePercent.
            progress(static_cast<int>((i + 1) * kAllDonePercent / indexes_.size()));
        }
    }
    // Only recovered definitions are written back at once. Orders rebuilt for a differing state
    // stay in memory until the next write of the index file.
    if (lost && writable_ && idx_ && idx_->writable()) {
        writeIndexFile();
    }
}

// Gives the zero-based position of the first field whose name matches without regard to ASCII
// case, or -1.
int TLegacyDataManager::fieldNumber(const std::string& name) const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (compareTextIgnoringAsciiCase(fields_[i].name, name) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Compares field by field and stops at the first difference; 0 means equal in every key field.
// Sorting, searching and the unique checks all use it, so a change here also changes which stored
// orders count as sorted.
int TLegacyDataManager::compareKeys(const LegacyIndexDef& index, const RecordBytes& a,
                                    const RecordBytes& b) const {
    for (std::size_t i = 0; i < index.fields.size(); ++i) {
        const std::int32_t f = index.fields[i];
        int c = 0;
        // A negative field number stands for the row id, which has no entry in fields_ and is
        // never null.
        if (f < 0) {
            const std::int32_t ra = recordRowId(a, layout_);
            const std::int32_t rb = recordRowId(b, layout_);
            c = ra < rb ? -1 : (rb < ra ? 1 : 0);
        } else {
            const bool nullA = isFieldNull(a, layout_, f);
            const bool nullB = isFieldNull(b, layout_, f);
            if (nullA || nullB) {
                // Null sorts before a value, and two nulls are equal, so they also count as
                // duplicates in a unique index.
                c = nullA == nullB ? 0 : (nullA ? -1 : 1);
            } else {
                const StoredField& field = fields_[f];
                c = compareFieldValues(field, a.data() + field.offset, b.data() + field.offset,
                                       index.fieldCaseInsensitive(i));
            }
        }
        if (c != 0) {
            // The sign is turned after the null rule, so in a descending field nulls come last:
            // null against 5 gives -1, returned as 1.
            return index.fieldDescending(i) ? -c : c;
        }
    }
    return 0;
}

// Starts from the slots in ascending order and sorts them stably, so equal keys stay in slot
// order. Keys B, A, B in slots 0, 1, 2 give the order 1, 0, 2.
std::vector<std::int32_t> TLegacyDataManager::buildOrder(const LegacyIndexDef& index) const {
    std::vector<std::int32_t> order(records_.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<std::int32_t>(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        return compareKeys(index, records_[a], records_[b]) < 0;
    });
    return order;
}

void TLegacyDataManager::keyViolation(const std::string& prefix,
                                      const LegacyIndexDef& index) const {
    throw ELegacyTableError(prefix + kLineBreak + "Table name = " + quoted(tableName_) + "." +
                            kLineBreak + "Unique index name = " + quoted(index.name) + ".");
}

// Finds the first equal key by binary search and walks the run of equal keys, raising on a slot
// other than the record's own. A new record passes -1, which matches no slot. It runs before
// anything is changed, so a violation leaves records and orders as they were.
void TLegacyDataManager::checkUnique(const RecordBytes& record, std::int32_t ownSlot,
                                     Operation operation) const {
    for (std::size_t i = 0; i < indexes_.size(); ++i) {
        const LegacyIndexDef& index = indexes_[i];
        if (!index.unique()) {
            continue;
        }
        const auto& order = orders_[i];
        auto it = std::lower_bound(order.begin(), order.end(), record,
                                   [&](std::int32_t slot, const RecordBytes& key) {
                                       return compareKeys(index, records_[slot], key) < 0;
                                   });
        for (; it != order.end() && compareKeys(index, records_[*it], record) == 0; ++it) {
            if (*it != ownSlot) {
                keyViolation(operation == Operation::Add
                                 ? "TLegacyDataSet.InternalAddRecord - key violation."
                                 : "TLegacyDataSet.InternalPost - key violation.",
                             index);
            }
        }
    }
}

void TLegacyDataManager::checkRequired(const RecordBytes& record) const {
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        if (fields_[i].required && isFieldNull(record, layout_, i)) {
            throw ELegacyTableError("Field '" + fields_[i].name + "' must have a value");
        }
    }
}

namespace {
// Where slot sits in an order: found by its key, or by a scan when the stored order was
// sorted under another collation.
std::vector<std::int32_t>::iterator
findInOrder(std::vector<std::int32_t>& order, std::int32_t slot,
            const std::function<int(std::int32_t)>& compareToSlot) {
    // The search value is ignored by the comparison, since compareToSlot already carries the key.
    // Equal keys are then walked because the search may stop at another slot with the same key.
    auto it = std::lower_bound(order.begin(), order.end(), slot,
                               [&](std::int32_t o, std::int32_t) { return compareToSlot(o) < 0; });
    for (; it != order.end() && compareToSlot(*it) == 0; ++it) {
        if (*it == slot) {
            return it;
        }
    }
    return std::find(order.begin(), order.end(), slot);
}
} // namespace

// Call this while records_[slot] still holds the bytes the orders were sorted by, because the old
// key leads the search. The slot must be present in the orders, as the result is erased without a
// test.
void TLegacyDataManager::removeFromOrders(std::int32_t slot) {
    for (std::size_t i = 0; i < indexes_.size(); ++i) {
        auto& order = orders_[i];
        auto it = findInOrder(order, slot, [&](std::int32_t o) {
            return compareKeys(indexes_[i], records_[o], records_[slot]);
        });
        order.erase(it);
    }
}

// Call this once records_[slot] holds its new bytes and the slot is in none of the orders. The
// upper bound puts it behind equal keys: a new B in A, B, B goes to the end.
void TLegacyDataManager::placeInOrders(std::int32_t slot) {
    for (std::size_t i = 0; i < indexes_.size(); ++i) {
        auto& order = orders_[i];
        auto it =
            std::upper_bound(order.begin(), order.end(), slot, [&](std::int32_t s, std::int32_t o) {
                return compareKeys(indexes_[i], records_[s], records_[o]) < 0;
            });
        order.insert(it, slot);
    }
}

// Appends the record as the last slot and returns that slot. The checks come before the first
// change, so a refused record leaves the table untouched.
std::int32_t TLegacyDataManager::insertRecord(RecordBytes record, bool keepRowId) {
    if (!writable_) {
        throw ELegacyTableError("TLegacyDataSet.InternalAddRecord - table " + quoted(tableName_) +
                                " is read-only.");
    }
    // Brings the record to the slot size, padding with zero bytes or cutting, so that slot offsets
    // hold for it.
    record.resize(layout_.slotSize());
    checkRequired(record);
    checkUnique(record, -1, Operation::Add);
    if (!keepRowId) {
        setRecordRowId(record, layout_, header_.sequenceValue + 1);
    }
    // A kept row id may raise the sequence but never lowers it. From 10, a kept 15 makes the next
    // id 16, while a kept 7 leaves 11 as the next.
    header_.sequenceValue = std::max(header_.sequenceValue, recordRowId(record, layout_));
    const std::int32_t slot = header_.recordCount;
    records_.push_back(std::move(record));
    ++header_.recordCount;
    writeSlot(slot);
    // The orders must be complete before changed(), which may write them to the index file.
    placeInOrders(slot);
    changed();
    return slot;
}

void TLegacyDataManager::updateRecord(std::int32_t slot, RecordBytes record) {
    if (!writable_) {
        throw ELegacyTableError("TLegacyDataSet.InternalPost - table " + quoted(tableName_) +
                                " is read-only.");
    }
    record.resize(layout_.slotSize());
    // The stored row id replaces whatever the caller's record carries, so an update cannot change
    // a record's identity.
    setRecordRowId(record, layout_, recordRowId(records_[slot], layout_));
    checkRequired(record);
    checkUnique(record, slot, Operation::Post);
    // An unchanged key keeps its place in every order.
    const bool keyChanged =
        std::any_of(indexes_.begin(), indexes_.end(), [&](const LegacyIndexDef& index) {
            return compareKeys(index, records_[slot], record) != 0;
        });
    // The order is fixed: the slot is taken out by its old key, the bytes are replaced, and the
    // slot is put back by its new key.
    if (keyChanged) {
        removeFromOrders(slot);
    }
    records_[slot] = std::move(record);
    if (keyChanged) {
        placeInOrders(slot);
    }
    writeSlot(slot);
    changed();
}

// Keeps the slots without gaps by moving the last record into the freed one, so a slot number held
// by a caller may mean another record afterwards. Deleting slot 1 of 5 moves record 4 to slot 1,
// and entries of 4 in the orders become 1.
void TLegacyDataManager::deleteRecord(std::int32_t slot) {
    if (!writable_) {
        throw ELegacyTableError("TLegacyDataSet.InternalDelete - table " + quoted(tableName_) +
                                " is read-only.");
    }
    const std::int32_t last = header_.recordCount - 1;
    removeFromOrders(slot);
    if (slot != last) {
        for (std::size_t i = 0; i < indexes_.size(); ++i) {
            // Done before the move, while records_[last] can still be compared. The key stays the
            // same, so the entry keeps its place and only its slot number changes.
            auto it = findInOrder(orders_[i], last, [&](std::int32_t o) {
                return compareKeys(indexes_[i], records_[o], records_[last]);
            });
            *it = slot;
        }
        records_[slot] = std::move(records_[last]);
        writeSlot(slot);
    }
    records_.pop_back();
    --header_.recordCount;
    dat_->setSize(layout_.slotOffset(header_.recordCount));
    changed();
}

// Lifts the last used row id and ignores a value that is not higher. The state stays as it is, so
// the index file still matches and only the header needs writing.
void TLegacyDataManager::raiseSequence(std::int32_t value) {
    if (value <= header_.sequenceValue) {
        return;
    }
    header_.sequenceValue = value;
    if (batchDepth_ > 0) {
        pendingWrites_ = true;
    } else {
        writeHeader();
    }
}

void TLegacyDataManager::addIndex(LegacyIndexDef index) {
    if (!writable_) {
        throw ELegacyTableError("Error in TLegacyDataManager.AddIndex - table " +
                                quoted(tableName_) + " is read-only.");
    }
    for (const auto& existing : indexes_) {
        if (compareTextIgnoringAsciiCase(existing.name, index.name) == 0) {
            throw ELegacyTableError("Error in TLegacyDataManager.AddIndex - index " +
                                    quoted(index.name) + " already exists.");
        }
    }
    std::vector<std::int32_t> order = buildOrder(index);
    if (index.unique()) {
        // After sorting, equal keys are neighbours, so comparing each pair of neighbours finds any
        // duplicate. This happens before the index is added, and a violation leaves the table as
        // it was.
        for (std::size_t i = 1; i < order.size(); ++i) {
            if (compareKeys(index, records_[order[i - 1]], records_[order[i]]) == 0) {
                keyViolation("Error in TLegacyDataManager.AddIndex - key violation.", index);
            }
        }
    }
    // Both lists grow together to stay in step. The records are unchanged, so the state is not
    // raised and the header is not written.
    indexes_.push_back(std::move(index));
    orders_.push_back(std::move(order));
    writeIndexFile();
}

void TLegacyDataManager::writeSlot(std::int32_t slot) {
    if (batchDepth_ > 0) {
        // A batch remembers one range of slots, with -1 for none. Changing slot 7 and then slot 3
        // gives the range 3 to 7.
        dirtyFirst_ = dirtyFirst_ < 0 ? slot : std::min(dirtyFirst_, slot);
        dirtyLast_ = std::max(dirtyLast_, slot);
        pendingWrites_ = true;
        return;
    }
    dat_->writeAt(layout_.slotOffset(slot), records_[slot].data(), records_[slot].size());
}

// One write for the run of slots a batch changed; the unchanged slots inside the run are
// written with the bytes they already hold.
void TLegacyDataManager::writeDirtySlots() {
    // Deletions may have shortened the table since a slot was marked. With slots 3 to 9 marked and
    // 8 records left, slots 3 to 7 are written; if the range begins past the end, nothing is.
    const std::int32_t last = std::min(dirtyLast_, header_.recordCount - 1);
    if (dirtyFirst_ >= 0 && dirtyFirst_ <= last) {
        std::vector<unsigned char> run;
        run.reserve(static_cast<std::size_t>(last - dirtyFirst_ + 1) * layout_.slotSize());
        for (std::int32_t slot = dirtyFirst_; slot <= last; ++slot) {
            run.insert(run.end(), records_[slot].begin(), records_[slot].end());
        }
        dat_->writeAt(layout_.slotOffset(dirtyFirst_), run.data(), run.size());
    }
    dirtyFirst_ = -1;
    dirtyLast_ = -1;
}

// Ends a record change: call it when records and orders are final. Header and index file get the
// same state, by which loadIndexes recognises that they belong together. In a batch the state
// still rises with each change, but only the last value is written.
void TLegacyDataManager::changed() {
    ++header_.state;
    if (batchDepth_ > 0) {
        pendingWrites_ = true;
        return;
    }
    writeHeader();
    writeIndexFile();
}

// Batches nest, and only the end of the outermost one writes, provided something is pending.
void TLegacyDataManager::endBatch() {
    if (--batchDepth_ == 0 && pendingWrites_) {
        pendingWrites_ = false;
        // Slots go before the header, because a header counting records that the file does not yet
        // hold would make readTable refuse the table.
        writeDirtySlots();
        writeHeader();
        writeIndexFile();
    }
}

void TLegacyDataManager::writeHeader() {
    const std::vector<unsigned char> bytes = encodeHeader(header_);
    dat_->writeAt(0, bytes.data(), bytes.size());
}

void TLegacyDataManager::writeIndexFile() {
    if (!idx_) {
        idx_ = files_.create(tableName_ + ".idx");
    }
    const std::vector<unsigned char> bytes =
        encodeIndexFile(header_.state, header_.version, indexes_, orders_);
    idx_->writeAt(0, bytes.data(), bytes.size());
    // Cuts off what remains of a longer earlier version, since the write only covers the new
    // length.
    idx_->setSize(bytes.size());
}

// Replaces a table of the same name, files included. The new .dat holds only the header and the
// field definitions, with no records.
void TLegacyDataManager::createTable(InnerFileSystem& files, const std::string& tableName,
                                     const NewTable& table) {
    deleteTable(files, tableName);
    TableHeader header;
    header.sequenceName = table.sequenceName.empty() ? "id" : table.sequenceName;
    header.fieldCount = static_cast<std::int32_t>(table.fields.size());
    header.showAutoInc = table.showAutoInc;
    std::vector<unsigned char> bytes = encodeHeader(header);
    const std::size_t definitionSize = fieldDefinitionSize(header.version);
    for (const auto& field : table.fields) {
        std::vector<unsigned char> definition(definitionSize);
        encodeFieldDefinition(field, header.version, definition.data());
        bytes.insert(bytes.end(), definition.begin(), definition.end());
    }
    files.create(tableName + ".dat")->writeAt(0, bytes.data(), bytes.size());

    // One empty order per index, as there are no slots to list yet.
    const std::vector<std::vector<std::int32_t>> orders(table.indexes.size());
    bytes = encodeIndexFile(0, header.version, table.indexes, orders);
    files.create(tableName + ".idx")->writeAt(0, bytes.data(), bytes.size());

    // The BLOB files are made with every table and removed again when it has no BLOB field.
    for (const char* extension : {".bif", ".bdf"}) {
        // The handle is dropped at once, so the file is no longer open through it when it is
        // removed.
        files.create(tableName + extension).reset();
        files.remove(tableName + extension);
    }
}

bool TLegacyDataManager::tableExists(InnerFileSystem& files, const std::string& tableName) {
    return files.exists(tableName + ".dat");
}

// Files that do not exist are skipped. The first one that cannot be removed raises, and those
// removed before it stay removed.
void TLegacyDataManager::deleteTable(InnerFileSystem& files, const std::string& tableName) {
    for (const char* extension : kTableExtensions) {
        const std::string name = tableName + extension;
        if (files.exists(name) && !files.remove(name)) {
            throw ELegacyTableError("Error in TLegacyDataManager.DeleteTable - cannot delete "
                                    "file " +
                                    quoted(name) + ".");
        }
    }
}

// Renames the files one by one; if one fails, those already renamed get their old names back and
// the result is false. Missing files are skipped, so a table without index or BLOB files can be
// renamed too.
bool TLegacyDataManager::renameTable(InnerFileSystem& files, const std::string& from,
                                     const std::string& to) {
    std::vector<const char*> renamed;
    for (const char* extension : kTableExtensions) {
        if (!files.exists(from + extension)) {
            continue;
        }
        if (!files.rename(from + extension, to + extension)) {
            for (const char* back : renamed) {
                files.rename(to + back, from + back);
            }
            return false;
        }
        renamed.push_back(extension);
    }
    return true;
}

void DataBatch::finish() {
    // Set before the writes, so that if they raise, the destructor does not end the batch a second
    // time and upset the depth count.
    finished_ = true;
    data_.endBatch();
}

// A batch left by an exception is still ended: the depth must come down again, and changes already
// made in memory are written if this was the outermost batch.
DataBatch::~DataBatch() {
    if (!finished_) {
        try {
            data_.endBatch();
        } catch (const Exception&) {
            // Already unwinding from the failure that ended the batch; it is reported.
        }
    }
}

} // namespace korvane::legacy
