/*
 * Gives one component a cursor over a table that other components may share. Open acquires the
 * table from the database, binds the fields, picks an index order and goes to the first record.
 * The cursor is a list of record slots (visit_), a position in it and a copy of the current record
 * (buffer_). Edits touch only that copy until Post hands it to the shared table, after which the
 * slot list is taken again. Close drops this state and gives the table back to the database it
 * came from.
 */
#include "legacy/tables/TLegacyTable.h"

#include "legacy/tables/LegacyTableError.h"
#include "legacy/tables/TLegacyDatabase.h"
#include "platform/os/Collation.h"
#include "platform/os/ScopeGuard.h"

#include <algorithm>
#include <sstream>

namespace korvane::legacy {

namespace {

bool sameName(const std::string& a, const std::string& b) {
    return compareTextIgnoringAsciiCase(a, b) == 0;
}

// Drops empty pieces and trims spaces around names but not inside them: " A ; ;B C" gives "A" and
// "B C". A text of only spaces and separators gives an empty list, which chooseOrder takes as no
// index wanted.
std::vector<std::string> splitNames(const std::string& names) {
    std::vector<std::string> parts;
    std::stringstream in(names);
    std::string part;
    while (std::getline(in, part, ';')) {
        const auto first = part.find_first_not_of(' ');
        const auto last = part.find_last_not_of(' ');
        if (first != std::string::npos) {
            parts.push_back(part.substr(first, last - first + 1));
        }
    }
    return parts;
}

// The field numbers of names separated by ";"; the shown row id is -1.
std::vector<std::int32_t> fieldNumbers(const TLegacyDataManager& data, const std::string& names,
                                       const std::string& error) {
    std::vector<std::int32_t> numbers;
    for (const std::string& name : splitNames(names)) {
        int number = data.fieldNumber(name);
        // A stored field wins over the row id when both have the name; the row id counts only
        // while the header shows it.
        if (number < 0 && data.header().showAutoInc == kRowIdShown &&
            sameName(name, data.header().rowIdName())) {
            number = -1;
        } else if (number < 0) {
            throw ELegacyTableError(error);
        }
        numbers.push_back(number);
    }
    return numbers;
}

} // namespace

// The database keeps plain pointers to its attached components, so an open one must detach before
// it goes away.
TLegacyTable::~TLegacyTable() {
    Close();
}

// Each field is its own heap object, so the returned reference stays valid when more fields are
// added.
TLegacyField& TLegacyTable::AddField(const TLegacyFieldDef& def) {
    persistent_.push_back(std::make_unique<TLegacyField>(*this, def, false));
    return *persistent_.back();
}

TLegacyField& TLegacyTable::AddCalculatedField(const TLegacyFieldDef& def) {
    persistent_.push_back(std::make_unique<TLegacyField>(*this, def, true));
    return *persistent_.back();
}

// Looked up anew at each call, so a changed DatabaseName or SessionName counts from the next call.
// An open table goes by openedIn_ instead.
TLegacyDatabase& TLegacyTable::database() {
    TLegacyDatabase* database = TLegacyDatabase::Find(databaseName_, sessionName_);
    if (!database) {
        throw ELegacyTableError("TLegacyDataset.OpenTable - database \"" + databaseName_ +
                                "\" not found.");
    }
    return *database;
}

// Returns an empty handler when nobody listens, which callers can test. The handler captures this
// component and reads OnProgress and the table name at each call, so it must not outlive the
// component.
TLegacyDataManager::ProgressHandler TLegacyTable::progressHandler() {
    if (!OnProgress) {
        return {};
    }
    return [this](int percent) { OnProgress(tableName_, percent); };
}

// Works on a closed component, but Files() opens the database when needed.
bool TLegacyTable::Exists() {
    return TLegacyDataManager::tableExists(database().Files(), tableName_);
}

void TLegacyTable::Open() {
    if (Active()) {
        return;
    }
    TLegacyDatabase& db = database();
    data_ = db.AcquireTable(tableName_, password_.view(), progressHandler());
    openedIn_ = &db;
    db.Attach(this);
    // Must come before the guarded steps: Close returns at once while the state is Inactive, so a
    // failed open would otherwise keep the table acquired and the component attached.
    state_ = State::Browse;
    {
        auto undo = onFailure([&] { Close(); });
        // Comes before bindFields, which makes the default fields from these definitions.
        fillRestructureFieldDefs();
        bindFields();
        chooseOrder();
    }
    First();
}

// Changes not yet posted are dropped, not written. Persistent fields are only unbound, so the next
// Open can bind them again, while default fields are destroyed.
void TLegacyTable::Close() {
    if (!Active()) {
        return;
    }
    for (auto& field : persistent_) {
        field->stored_ = TLegacyField::kUnbound;
    }
    // These are plain pointers into persistent_ and defaultFields_, so they go before the default
    // fields they point to.
    fields_.clear();
    defaultFields_.clear();
    visit_.clear();
    buffer_.clear();
    data_.reset();
    state_ = State::Inactive;
    eof_ = true;
    // Uses the database remembered by Open, since the name properties may have changed in the
    // meantime.
    openedIn_->ReleaseTable(tableName_);
    openedIn_->Detach(this);
    openedIn_ = nullptr;
}

// Stored sizes are turned back into declared lengths because describeNewTable expects those. The
// row id goes last, so a stored field's place in this list equals its field number, which
// bindFields relies on.
void TLegacyTable::fillRestructureFieldDefs() {
    restructureFieldDefs_.clear();
    for (const StoredField& field : data_->fields()) {
        restructureFieldDefs_.push_back(
            {field.name, field.type, declaredFieldLength(field.type, field.size), field.required});
    }
    if (data_->header().showAutoInc == kRowIdShown) {
        restructureFieldDefs_.push_back(
            {data_->header().rowIdName(), TLegacyFieldType::ftAutoInc, 0, false});
    }
}

void TLegacyTable::bindFields() {
    const bool rowIdShown = data_->header().showAutoInc == kRowIdShown;
    if (persistent_.empty()) {
        for (const TLegacyFieldDef& def : restructureFieldDefs_) {
            defaultFields_.push_back(std::make_unique<TLegacyField>(*this, def, false));
            // With three stored fields and a shown row id, the bindings are 0, 1, 2 and kRowId.
            defaultFields_.back()->stored_ = def.DataType == TLegacyFieldType::ftAutoInc
                                                 ? TLegacyField::kRowId
                                                 : static_cast<int>(defaultFields_.size() - 1);
            fields_.push_back(defaultFields_.back().get());
        }
        return;
    }
    for (auto& field : persistent_) {
        fields_.push_back(field.get());
        // A calculated field is listed among the fields but stays kUnbound, so a name unknown to
        // the table is no error for it.
        if (field->Calculated()) {
            continue;
        }
        const int number = data_->fieldNumber(field->FieldName());
        if (number >= 0) {
            field->stored_ = number;
        } else if (rowIdShown && sameName(field->FieldName(), data_->header().rowIdName())) {
            field->stored_ = TLegacyField::kRowId;
        } else {
            throw ELegacyTableError("TLegacyDataset.OpenTable - field \"" + field->FieldName() +
                                    "\" not found.");
        }
    }
}

// Takes the first index whose leading fields are the wanted ones in the same order. Wanted fields
// 2 and 0 match an index on 2, 0, 5 but not one on 0, 2. An unknown field and a missing index give
// the same error.
void TLegacyTable::chooseOrder() {
    orderIndex_ = -1;
    if (splitNames(indexFieldNames_).empty()) {
        return;
    }
    const std::string missing = "Index for fields \"" + indexFieldNames_ + "\" does not exist.";
    const std::vector<std::int32_t> wanted = fieldNumbers(*data_, indexFieldNames_, missing);
    const auto& indexes = data_->indexes();
    for (std::size_t i = 0; i < indexes.size(); ++i) {
        const auto& fields = indexes[i].fields;
        if (fields.size() >= wanted.size() &&
            std::equal(wanted.begin(), wanted.end(), fields.begin())) {
            orderIndex_ = static_cast<int>(i);
            return;
        }
    }
    throw ELegacyTableError(missing);
}

// The list is a copy, so changes made through another component don't reorder a walk under way. It
// is taken again by First, and after a post or a delete.
void TLegacyTable::snapshotOrder() {
    if (orderIndex_ >= 0) {
        visit_ = data_->order(orderIndex_);
        return;
    }
    visit_.resize(data_->recordCount());
    for (std::size_t i = 0; i < visit_.size(); ++i) {
        visit_[i] = static_cast<std::int32_t>(i);
    }
}

void TLegacyTable::moveTo(std::size_t position) {
    position_ = position;
    // The table is shared and the slot list may be older than its last change, so a slot past the
    // present record count also counts as the end.
    eof_ = position_ >= visit_.size() || visit_[position_] >= data_->recordCount();
    if (eof_) {
        buffer_.clear();
    } else {
        buffer_ = data_->record(visit_[position_]);
    }
}

// A posted change can move the record within the index order, so the order is taken again and the
// slot searched in it. A slot not found leads to the end.
void TLegacyTable::moveToSlot(std::int32_t slot) {
    snapshotOrder();
    const auto it = std::find(visit_.begin(), visit_.end(), slot);
    moveTo(it - visit_.begin());
}

void TLegacyTable::requireActive(const char* operation) const {
    if (!Active()) {
        throw ELegacyTableError(std::string("TLegacyDataSet.") + operation +
                                " - Cannot perform this operation on a closed dataset.");
    }
}

void TLegacyTable::First() {
    if (!Active()) {
        return;
    }
    if (state_ != State::Browse) {
        Post();
    }
    snapshotOrder();
    moveTo(0);
}

// Posting comes first and may move the record, so the walk goes on from its new place in the
// order.
void TLegacyTable::Next() {
    if (!Active()) {
        return;
    }
    if (state_ != State::Browse) {
        Post();
    }
    if (position_ + 1 < visit_.size()) {
        moveTo(position_ + 1);
    } else {
        // Position and buffer stay on the last record: with three records, Next at position 2 sets
        // only eof_. Edit and Delete can therefore still work on that record, which is why they
        // refuse only when the buffer is empty too.
        eof_ = true;
    }
}

int TLegacyTable::RecordCount() const {
    return Active() ? data_->recordCount() : 0;
}

TLegacyField* TLegacyTable::FindField(const std::string& name) {
    for (TLegacyField* field : fields_) {
        if (sameName(field->FieldName(), name)) {
            return field;
        }
    }
    // While closed, fields_ is empty, so the declared persistent fields are searched instead.
    if (!Active()) {
        for (auto& field : persistent_) {
            if (sameName(field->FieldName(), name)) {
                return field.get();
            }
        }
    }
    return nullptr;
}

TLegacyField& TLegacyTable::FieldByName(const std::string& name) {
    TLegacyField* field = FindField(name);
    if (!field) {
        throw ELegacyTableError("Field '" + name + "' not found");
    }
    return *field;
}

// Nothing reaches the table until Post. The position is left alone, so Cancel can return to the
// record that was current before.
void TLegacyTable::Insert() {
    requireActive("Insert");
    if (state_ != State::Browse) {
        Post();
    }
    buffer_ = data_->blank();
    state_ = State::Insert;
}

void TLegacyTable::Edit() {
    requireActive("Edit");
    // Already editing or inserting: the buffer keeps its changes.
    if (state_ != State::Browse) {
        return;
    }
    if (eof_ && buffer_.empty()) {
        throw ELegacyTableError("TLegacyDataSet.Edit - no current record.");
    }
    state_ = State::Edit;
}

// The state goes back to Browse only after the table has taken the record. If it throws, state and
// buffer stay, so the caller can correct the values and post again, or cancel.
void TLegacyTable::Post() {
    requireActive("Post");
    if (state_ == State::Insert) {
        const std::int32_t slot = data_->insertRecord(buffer_);
        state_ = State::Browse;
        moveToSlot(slot);
    } else if (state_ == State::Edit) {
        const std::int32_t slot = visit_[position_];
        data_->updateRecord(slot, buffer_);
        state_ = State::Browse;
        moveToSlot(slot);
    }
}

void TLegacyTable::Cancel() {
    if (state_ == State::Edit || state_ == State::Insert) {
        state_ = State::Browse;
        // Reads the record again from the table, which discards the changed buffer.
        moveTo(position_);
    }
}

void TLegacyTable::Delete() {
    requireActive("Delete");
    // The new record was never stored, so cancelling it is all there is to delete.
    if (state_ == State::Insert) {
        Cancel();
        return;
    }
    if (eof_ && buffer_.empty()) {
        throw ELegacyTableError("TLegacyDataSet.Delete - no current record.");
    }
    state_ = State::Browse;
    data_->deleteRecord(visit_[position_]);
    const std::size_t position = position_;
    snapshotOrder();
    // Stays at the same position, or moves to the new last one: deleting at position 4 of five
    // records leads to 3. The test for an empty list keeps size() - 1 from wrapping around;
    // position 0 then means the end.
    moveTo(std::min(position, visit_.empty() ? 0 : visit_.size() - 1));
}

// Every refusal here comes before createTable is called. The component stays closed afterwards.
void TLegacyTable::CreateTable() {
    if (Active()) {
        throw ELegacyTableError("TLegacyDataSet.InternalCreateTable - Cannot perform this "
                                "operation on an open DataSet.");
    }
    TLegacyDatabase& db = database();
    if (db.TableInUse(tableName_)) {
        throw ELegacyTableError("TLegacyDataSet.InternalCreateTable - Table is busy, table " +
                                tableName_);
    }
    if (encrypted_) {
        throw ELegacyTableError("Error in TLegacyDataManager.CreateTable - tables encrypted "
                                "under a table password are not supported.");
    }
    // FieldDefs come first and win: a persistent field is added only when no definition has its
    // name, ignoring ASCII case.
    std::vector<TLegacyFieldDef> defs = fieldDefs_;
    for (const auto& field : persistent_) {
        const bool listed = std::any_of(defs.begin(), defs.end(), [&](const TLegacyFieldDef& d) {
            return sameName(d.Name, field->FieldName());
        });
        if (!field->Calculated() && !listed) {
            defs.push_back(field->Def());
        }
    }
    TLegacyDataManager::NewTable table = describeNewTable(defs);
    if (autoIndexes_) {
        std::vector<std::string> names;
        names.reserve(table.fields.size());
        // Only stored fields are named here; an auto-increment column has become the row id and is
        // not among them.
        for (const StoredField& field : table.fields) {
            names.push_back(field.name);
        }
        table.indexes = automaticIndexes(names);
    }
    TLegacyDataManager::createTable(db.Files(), tableName_, table);
}

TLegacyDataManager::NewTable
TLegacyTable::describeNewTable(const std::vector<TLegacyFieldDef>& defs) {
    TLegacyDataManager::NewTable table;
    for (const TLegacyFieldDef& def : defs) {
        if (def.DataType == TLegacyFieldType::ftAutoInc) {
            // The row id is the auto-increment column; it stays visible under its name.
            table.sequenceName = def.Name;
            table.showAutoInc = kRowIdShown;
            continue;
        }
        if (isBlobFieldType(def.DataType)) {
            throw ELegacyTableError("Error in TLegacyDataManager.CreateTable - BLOB fields are "
                                    "not supported (field " +
                                    def.Name + ").");
        }
        // The offset is left at 0, as layRecords works it out from the sizes.
        table.fields.push_back(
            {def.Name, def.DataType, storedFieldSize(def.DataType, def.Size), def.Required, 0});
    }
    return table;
}

// A closed component acquires the table just for this call. An open one works on the table it
// holds and keeps the visiting order chosen at Open.
void TLegacyTable::AddIndex(const std::string& name, const std::string& fields,
                            std::uint8_t options) {
    const bool wasOpen = Active();
    TLegacyDatabase& db = database();
    std::shared_ptr<TLegacyDataManager> data =
        wasOpen ? data_ : db.AcquireTable(tableName_, password_.view(), progressHandler());
    auto cleanup = atScopeExit([&] {
        // An open component's use of the table belongs to Open and ends in Close, so it is not
        // released here.
        if (!wasOpen) {
            db.ReleaseTable(tableName_);
        }
    });
    const std::vector<std::int32_t> numbers = fieldNumbers(
        *data, fields, "TLegacyDataSet.AddIndex - field \"" + fields + "\" not found.");
    const auto progress = progressHandler();
    if (progress) {
        progress(0);
    }
    data->addIndex(makeIndexDef(name, numbers, options));
    if (progress) {
        progress(TLegacyDataManager::kAllDonePercent);
    }
}

} // namespace korvane::legacy
