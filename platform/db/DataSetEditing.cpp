#include "DataSet.h"

namespace korvane::db {

void TDataSet::Insert() {
    beginInsert(PostMode::Insert);
}

void TDataSet::Append() {
    beginInsert(PostMode::Append);
}

// The new record is held by the dataset alone until Post; the cursor stays on the record
// that was current, which Cancel brings back.
void TDataSet::beginInsert(PostMode mode) {
    checkBrowseMode();
    requireCanModify();
    fire(BeforeInsert);
    fire(BeforeScroll);
    saved_ = current_;
    savedLoaded_ = currentLoaded_;
    current_ = blankRow();
    calculateFields(current_);
    currentLoaded_ = true;
    insertMode_ = mode;
    modified_ = false;
    setState(TDataSetState::dsInsert);
    notify(Notification::DataSetChanged);
    fire(AfterInsert);
    fire(AfterScroll);
}

// Edit of an empty dataset inserts, so that a data-aware control typed into always has a
// record to change.
void TDataSet::Edit() {
    requireActive();
    if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
        return;
    checkBrowseMode();
    if (!currentLoaded_) {
        Insert();
        return;
    }
    requireCanModify();
    fire(BeforeEdit);
    saved_ = current_;
    savedLoaded_ = true;
    modified_ = false;
    setState(TDataSetState::dsEdit);
    fire(AfterEdit);
}

void TDataSet::Post() {
    requireActive();
    if (state_ == TDataSetState::dsSetKey) {
        setState(TDataSetState::dsBrowse);
        return;
    }
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        raiseDatabaseError(errors::kNotEditing);
    fire(BeforePost);
    cursorPost(current_.data, state_ == TDataSetState::dsEdit ? PostMode::Update : insertMode_);
    modified_ = false;
    state_ = TDataSetState::dsBrowse;
    if (loadCurrent(FetchMode::Current))
        bof_ = eof_ = false;
    else
        settleAfterRemoval();
    notify(Notification::StateChanged);
    notify(Notification::DataSetChanged);
    fire(AfterPost);
}

void TDataSet::Cancel() {
    requireActive();
    if (state_ == TDataSetState::dsSetKey) {
        setState(TDataSetState::dsBrowse);
        return;
    }
    if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
        return;
    fire(BeforeCancel);
    current_ = saved_;
    currentLoaded_ = savedLoaded_;
    modified_ = false;
    state_ = TDataSetState::dsBrowse;
    notify(Notification::StateChanged);
    notify(Notification::DataSetChanged);
    fire(AfterCancel);
}

// Deleting while inserting drops the new record; deleting while editing drops the changes
// and deletes the stored record.
void TDataSet::Delete() {
    requireActive();
    if (state_ == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (state_ == TDataSetState::dsSetKey)
        Cancel();
    requireCanModify();
    if (!currentLoaded_)
        raiseDatabaseError(errors::kEmptyDataSet);
    fire(BeforeDelete);
    fire(BeforeScroll);
    cursorDelete();
    if (state_ == TDataSetState::dsEdit) {
        modified_ = false;
        state_ = TDataSetState::dsBrowse;
        notify(Notification::StateChanged);
    }
    settleAfterRemoval();
    notify(Notification::DataSetChanged);
    fire(AfterDelete);
    fire(AfterScroll);
}

void TDataSet::SetKey() {
    checkBrowseMode();
    key_ = blankRow();
    setState(TDataSetState::dsSetKey);
}

} // namespace korvane::db
