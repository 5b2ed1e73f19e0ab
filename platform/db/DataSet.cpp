#include "DataSet.h"

#include "platform/db/DataSource.h"
#include "platform/os/ScopeGuard.h"

namespace korvane::db {

TDataSet::TDataSet() : fields_(*this) {}

TDataSet::~TDataSet() {
    // Loops over a copy, because a source that detaches itself erases its entry from dataSources_.
    for (TDataSource* source : std::vector<TDataSource*>(dataSources_))
        source->SetDataSet(nullptr);
}

void TDataSet::Open() {
    if (Active())
        return;
    fire(BeforeOpen);
    cursorOpen();
    {
        auto undo = onFailure([&] {
            state_ = TDataSetState::dsInactive;
            currentLoaded_ = false;
            unbindFields();
            cursorClose();
        });
        bindFields();
        state_ = TDataSetState::dsBrowse;
        current_ = blankRow();
        key_ = blankRow();
        modified_ = false;
        loadCurrent(FetchMode::First);
        bof_ = true;
        eof_ = !currentLoaded_;
    }
    notify(Notification::ActiveChanged);
    fire(AfterOpen);
}

void TDataSet::Close() {
    if (!Active())
        return;
    fire(BeforeClose);
    // Pending changes of an edited or inserted record are dropped, not posted.
    state_ = TDataSetState::dsInactive;
    modified_ = false;
    currentLoaded_ = false;
    activeRow_ = &current_;
    bof_ = eof_ = true;
    // The rows kept for the next record may hold passwords.
    for (Row* row : {&current_, &saved_, &key_, &spare_})
        row->wipe();
    struct Finish {
        TDataSet& dataSet;
        ~Finish() { dataSet.unbindFields(); }
    } finish{*this};
    cursorClose();
    notify(Notification::ActiveChanged);
    fire(AfterClose);
}

// Has to run from the subclass's destructor: by the time the base destructor runs, cursorClose is
// a pure virtual function with no override left to call.
void TDataSet::closeForDestruction() {
    for (DataSetEvent* event :
         {&BeforeOpen, &AfterOpen, &BeforeClose, &AfterClose, &BeforeScroll, &AfterScroll,
          &BeforeInsert, &AfterInsert, &BeforeEdit, &AfterEdit, &BeforePost, &AfterPost,
          &BeforeCancel, &AfterCancel, &BeforeDelete, &AfterDelete, &OnCalcFields})
        *event = nullptr;
    OnFilterRecord = nullptr;
    Close();
}

void TDataSet::requireActive() const {
    if (!Active())
        raiseDatabaseError(errors::kClosedDataSet);
}

void TDataSet::requireCanModify() const {
    if (!CanModify())
        raiseDatabaseError(errors::kReadOnlyDataSet);
}

void TDataSet::fire(const DataSetEvent& event) {
    if (event)
        event(*this);
}

// activeRow_ moves together with the state and before the notification, so a source that reads
// fields in response sees the matching row.
void TDataSet::setState(TDataSetState state) {
    if (state_ == state)
        return;
    state_ = state;
    activeRow_ = state == TDataSetState::dsSetKey ? &key_ : &current_;
    notify(Notification::StateChanged);
}

// Persistent fields bind to the definitions by name; without any, one default field is
// made per definition.
void TDataSet::bindFields() {
    if (fields_.Count() == 0) {
        for (int i = 0; i < fieldDefs_.Count(); ++i) {
            const TFieldDef& def = fieldDefs_[i];
            std::unique_ptr<TField> field =
                def.DataType == TFieldType::ftString
                    ? std::make_unique<TStringField>(def.Name, def.Size)
                    : std::make_unique<TField>(def.Name, def.DataType, def.Size);
            field->SetRequired(def.Required);
            field->defaultField_ = true;
            fields_.add(std::move(field));
        }
    }
    // Calculated fields take slots counted from 0 and the others take definition numbers counted
    // from 1. With definitions Id and Name and fields Id, Total (calculated) and Name, fieldNo_
    // becomes 1 for Id and 2 for Name, and Total gets calcSlot_ 0.
    calcFieldCount_ = 0;
    for (int i = 0; i < fields_.Count(); ++i) {
        TField& field = fields_[i];
        if (field.Calculated()) {
            field.calcSlot_ = calcFieldCount_++;
            continue;
        }
        int def = fieldDefs_.IndexOf(field.FieldName());
        if (def < 0)
            raiseDatabaseError(errors::kFieldNotFound, field.FieldName());
        field.fieldNo_ = def + 1;
    }
}

void TDataSet::unbindFields() {
    fields_.removeDefaultFields();
    for (int i = 0; i < fields_.Count(); ++i) {
        fields_[i].fieldNo_ = 0;
        fields_[i].calcSlot_ = -1;
    }
    calcFieldCount_ = 0;
}

TDataSet::Row TDataSet::blankRow() const {
    return Row{RecordBuffer(static_cast<size_t>(fieldDefs_.Count())),
               std::vector<FieldValue>(static_cast<size_t>(calcFieldCount_))};
}

// Old results are dropped first, so a field the handler does not set ends up empty. state_ is set
// directly, not through setState, so sources hear nothing of the detour, and Restore puts state
// and row back even if the handler throws.
void TDataSet::calculateFields(Row& row) {
    row.calc.assign(static_cast<size_t>(calcFieldCount_), std::nullopt);
    if (calcFieldCount_ == 0 || !OnCalcFields)
        return;
    struct Restore {
        TDataSet& dataSet;
        TDataSetState state;
        Row* active;
        ~Restore() {
            dataSet.state_ = state;
            dataSet.activeRow_ = active;
        }
    } restore{*this, state_, activeRow_};
    state_ = TDataSetState::dsCalcFields;
    activeRow_ = &row;
    OnCalcFields(*this);
}

// Gives nullptr when closed or when the current row holds no record. The key row and temporary
// rows stay readable even if the dataset is empty.
const FieldValue* TDataSet::fieldValue(const TField& field) const {
    if (!Active())
        return nullptr;
    if (activeRow_ == &current_ && !currentLoaded_)
        return nullptr;
    if (field.Calculated()) {
        size_t slot = static_cast<size_t>(field.calcSlot_);
        return slot < activeRow_->calc.size() ? &activeRow_->calc[slot] : nullptr;
    }
    // An unbound field has fieldNo_ 0; -1 as size_t is larger than any row, so the one comparison
    // below covers it too.
    size_t at = static_cast<size_t>(field.fieldNo_ - 1);
    return at < activeRow_->data.size() ? &activeRow_->data[at] : nullptr;
}

void TDataSet::setFieldValue(TField& field, FieldValue&& value) {
    switch (state_) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
        if (field.Calculated() || field.ReadOnly())
            raiseDatabaseError(errors::kFieldReadOnly, field.FieldName());
        current_.data[static_cast<size_t>(field.fieldNo_ - 1)] = std::move(value);
        modified_ = true;
        calculateFields(current_);
        notify(Notification::RecordChanged, &field);
        return;
    case TDataSetState::dsSetKey:
        if (field.Calculated())
            raiseDatabaseError(errors::kFieldReadOnly, field.FieldName());
        key_.data[static_cast<size_t>(field.fieldNo_ - 1)] = std::move(value);
        return;
    case TDataSetState::dsCalcFields:
        if (!field.Calculated())
            raiseDatabaseError(errors::kFieldReadOnly, field.FieldName());
        activeRow_->calc[static_cast<size_t>(field.calcSlot_)] = std::move(value);
        return;
    default:
        raiseDatabaseError(errors::kNotEditing);
    }
}

bool TDataSet::recordMatchesFilter(const RecordBuffer& buffer) {
    if (!OnFilterRecord)
        return true;
    Row row{buffer, std::vector<FieldValue>(static_cast<size_t>(calcFieldCount_))};
    Row* active = activeRow_;
    activeRow_ = &row;
    bool accept = true;
    {
        auto cleanup = atScopeExit([&] { activeRow_ = active; });
        OnFilterRecord(*this, accept);
    }
    return accept;
}

bool TDataSet::recordVisible(const RecordBuffer& buffer) {
    return !filtered_ || recordMatchesFilter(buffer);
}

// Uses a row of its own, so current_ is untouched, though OnCalcFields does run for it. The values
// come back in the order of fields_, which may differ from that of the definitions.
std::optional<RowValues> TDataSet::readRecordAt(int recNo) {
    if (!Active() || recNo < 1)
        return std::nullopt;
    Row row = blankRow();
    if (!cursorReadAt(recNo, row.data))
        return std::nullopt;
    calculateFields(row);
    RowValues values;
    values.reserve(static_cast<size_t>(fields_.Count()));
    for (int i = 0; i < fields_.Count(); ++i) {
        const TField& field = fields_[i];
        // Each field has a slot of its own, so its value can be moved out of the row.
        values.push_back(field.Calculated()
                             ? std::move(row.calc[static_cast<size_t>(field.calcSlot_)])
                             : std::move(row.data[static_cast<size_t>(field.fieldNo_ - 1)]));
    }
    return values;
}

TBookmark TDataSet::bookmarkAt(int recNo) {
    return Active() && recNo >= 1 ? cursorBookmarkAt(recNo) : TBookmark();
}

void TDataSet::attach(TDataSource& source) {
    dataSources_.push_back(&source);
}

void TDataSet::detach(TDataSource& source) {
    std::erase(dataSources_, &source);
}

// While controls are disabled a notification is dropped, not queued; EnableControls makes up for
// it with a summary.
void TDataSet::notify(Notification what, TField* field) {
    if (disableCount_ > 0)
        return;
    for (TDataSource* source : std::vector<TDataSource*>(dataSources_)) {
        switch (what) {
        case Notification::ActiveChanged:
            source->activeChanged();
            break;
        case Notification::StateChanged:
            source->stateChanged();
            break;
        case Notification::DataSetChanged:
            source->dataSetChanged();
            break;
        case Notification::Scrolled:
            source->dataSetScrolled();
            break;
        case Notification::RecordChanged:
            source->recordChanged(field);
            break;
        }
    }
}

// Calls nest. Only the outermost one records the state that EnableControls later compares with.
void TDataSet::DisableControls() {
    if (disableCount_++ == 0) {
        activeWhenDisabled_ = Active();
        stateWhenDisabled_ = state_;
    }
}

// A surplus call is ignored, and after two disables the first enable only lowers the count to 1. A
// dataset closed and reopened in between counts as still active, so its sources get
// DataSetChanged, not ActiveChanged; one closed both before and after sends nothing.
void TDataSet::EnableControls() {
    if (disableCount_ == 0 || --disableCount_ > 0)
        return;
    if (Active() != activeWhenDisabled_) {
        notify(Notification::ActiveChanged);
    } else if (Active()) {
        if (state_ != stateWhenDisabled_)
            notify(Notification::StateChanged);
        notify(Notification::DataSetChanged);
    }
}

} // namespace korvane::db
