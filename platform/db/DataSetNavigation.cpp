#include "DataSet.h"

namespace korvane::db {

// Reads the record the cursor reaches by mode into the current record. On false the
// cursor and the current record stay as they were.
// The record is read into the spare row, which then changes places with the current one:
// a walk through the records writes each over the room of the one before the last and
// makes no new values for it.
bool TDataSet::loadCurrent(FetchMode mode) {
    if (!cursorFetch(mode, spare_.data)) {
        spare_.wipe();
        if (mode == FetchMode::First || mode == FetchMode::Last)
            currentLoaded_ = false;
        return false;
    }
    calculateFields(spare_);
    current_.data.swap(spare_.data);
    current_.calc.swap(spare_.calc);
    spare_.wipe();
    currentLoaded_ = true;
    return true;
}

// After the current record left the visible set: the one that followed it becomes current,
// else the one before it (at the end), else there is none.
void TDataSet::settleAfterRemoval() {
    if (loadCurrent(FetchMode::Next)) {
        bof_ = eof_ = false;
    } else if (loadCurrent(FetchMode::Prior)) {
        bof_ = false;
        eof_ = true;
    } else {
        currentLoaded_ = false;
        bof_ = eof_ = true;
    }
}

// Leaves edit, insert or set-key state: a changed record is posted, an unchanged one
// cancelled.
void TDataSet::checkBrowseMode() {
    requireActive();
    switch (state_) {
    case TDataSetState::dsEdit:
    case TDataSetState::dsInsert:
        modified_ ? Post() : Cancel();
        break;
    case TDataSetState::dsSetKey:
        Cancel();
        break;
    default:
        break;
    }
}

void TDataSet::First() {
    checkBrowseMode();
    fire(BeforeScroll);
    loadCurrent(FetchMode::First);
    bof_ = true;
    eof_ = !currentLoaded_;
    notify(Notification::Scrolled);
    fire(AfterScroll);
}

void TDataSet::Last() {
    checkBrowseMode();
    fire(BeforeScroll);
    loadCurrent(FetchMode::Last);
    eof_ = true;
    bof_ = !currentLoaded_;
    notify(Notification::Scrolled);
    fire(AfterScroll);
}

// Steps one record at a time and returns the signed number of steps made. An end flag is set only
// when a fetch fails: from record 3 of 5, MoveBy(4) moves 2, sets eof_ and returns 2, while
// MoveBy(2) also reaches record 5 but leaves eof_ false.
int TDataSet::MoveBy(int distance) {
    checkBrowseMode();
    if (distance == 0)
        return 0;
    fire(BeforeScroll);
    const FetchMode step = distance > 0 ? FetchMode::Next : FetchMode::Prior;
    const int wanted = distance > 0 ? distance : -distance;
    int moved = 0;
    bool hitEnd = false;
    while (moved < wanted) {
        if (!loadCurrent(step)) {
            hitEnd = true;
            break;
        }
        ++moved;
    }
    if (distance > 0) {
        if (moved > 0)
            bof_ = false;
        eof_ = hitEnd;
    } else {
        if (moved > 0)
            eof_ = false;
        bof_ = hitEnd;
    }
    if (moved > 0)
        notify(Notification::Scrolled);
    fire(AfterScroll);
    return distance > 0 ? moved : -moved;
}

int TDataSet::RecNo() {
    if (!Active() || state_ == TDataSetState::dsInsert)
        return -1;
    return currentLoaded_ ? cursorRecNo() : 0;
}

void TDataSet::SetRecNo(int recNo) {
    checkBrowseMode();
    // RecNo is read after checkBrowseMode, because it gives -1 during an insert and posting may
    // move the record.
    if (recNo == RecNo() || recNo < 1 || recNo > RecordCount())
        return;
    fire(BeforeScroll);
    if (cursorSeekRecNo(recNo)) {
        loadCurrent(FetchMode::Current);
        bof_ = eof_ = false;
        notify(Notification::Scrolled);
    }
    fire(AfterScroll);
}

int TDataSet::RecordCount() {
    return Active() ? cursorRecordCount() : 0;
}

TBookmark TDataSet::GetBookmark() {
    if (!Active() || !currentLoaded_ || state_ == TDataSetState::dsInsert)
        return {};
    return cursorBookmark();
}

void TDataSet::GotoBookmark(const TBookmark& bookmark) {
    checkBrowseMode();
    if (bookmark.empty() || !cursorBookmarkValid(bookmark))
        raiseDatabaseError(errors::kRecordNotFound);
    scrollToCursor([&] { return cursorGotoBookmark(bookmark); });
}

void TDataSet::scrollTo(const std::function<bool()>& placeCursor) {
    checkBrowseMode();
    scrollToCursor(placeCursor);
}

void TDataSet::scrollToCursor(const std::function<bool()>& placeCursor) {
    fire(BeforeScroll);
    if (!placeCursor())
        raiseDatabaseError(errors::kRecordNotFound);
    loadCurrent(FetchMode::Current);
    bof_ = eof_ = false;
    notify(Notification::Scrolled);
    fire(AfterScroll);
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark) {
    return Active() && !bookmark.empty() && cursorBookmarkValid(bookmark);
}

// An empty bookmark sorts before a filled one and two empty ones are equal; these cases are
// settled without an open dataset.
int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
    if (a.empty() || b.empty())
        return a.empty() ? (b.empty() ? 0 : -1) : 1;
    requireActive();
    return cursorCompareBookmarks(a, b);
}

void TDataSet::SetFilter(const std::string& filter) {
    if (filter == filter_)
        return;
    // The text is kept even while filtering is off; the cursor is told once SetFiltered turns it
    // on.
    filter_ = filter;
    if (filtered_)
        filterChanged();
}

void TDataSet::SetFiltered(bool filtered) {
    if (filtered == filtered_)
        return;
    filtered_ = filtered;
    filterChanged();
}

void TDataSet::SetFilterOptions(TFilterOptions options) {
    if (options == filterOptions_)
        return;
    filterOptions_ = options;
    if (filtered_)
        filterChanged();
}

void TDataSet::filterChanged() {
    if (!Active())
        return;
    checkBrowseMode();
    cursorFilterChanged();
    First();
    notify(Notification::DataSetChanged);
}

void TDataSet::Refresh() {
    checkBrowseMode();
    // Taken before cursorRefresh but after checkBrowseMode, since GetBookmark returns an empty
    // bookmark during an insert. If the record cannot be reached again, the first one becomes
    // current.
    TBookmark bookmark = GetBookmark();
    cursorRefresh();
    if (!bookmark.empty() && cursorGotoBookmark(bookmark) && loadCurrent(FetchMode::Current)) {
        bof_ = eof_ = false;
    } else {
        loadCurrent(FetchMode::First);
        bof_ = true;
        eof_ = !currentLoaded_;
    }
    notify(Notification::DataSetChanged);
}

} // namespace korvane::db
