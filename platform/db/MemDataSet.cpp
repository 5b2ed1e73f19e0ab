/*
 * Implements a dataset cursor over a vector of records. Movement and record numbers go through
 * visible(), a cached list of the record indexes that pass the filter, while position_ is an index
 * into records_ itself. Code that changes records must clear visibleValid_ so that the list is
 * rebuilt on next use. Values may be loaded late, so they are read through valuesOf. Bookmarks
 * carry the record's id, not its index, and are resolved by a linear search.
 */
#include "MemDataSet.h"

#include "platform/os/LittleEndian.h"

#include <algorithm>

namespace korvane::db {

namespace {

TBookmark encodeBookmark(uint64_t id) {
    TBookmark bookmark(sizeof id, '\0');
    writeLE<uint64_t>(reinterpret_cast<uint8_t*>(bookmark.data()), id);
    return bookmark;
}

std::optional<uint64_t> decodeBookmark(const TBookmark& bookmark) {
    // An empty bookmark, as cursorBookmark gives when off a record, ends here and is treated as
    // not found.
    if (bookmark.size() != sizeof(uint64_t))
        return std::nullopt;
    return readLE<uint64_t>(reinterpret_cast<const uint8_t*>(bookmark.data()));
}

} // namespace

TMemDataSet::~TMemDataSet() {
    // Called here because virtual calls made from the base destructor would no longer reach this
    // class's cursor methods.
    closeForDestruction();
}

void TMemDataSet::addStoredRecord(RecordBuffer values) {
    if (Active())
        raiseDatabaseError(errors::kOpenDataSet);
    // Short records are padded and long ones cut, so that there is one value per field definition.
    values.resize(static_cast<size_t>(FieldDefs().Count()));
    records_.push_back({nextId_++, std::move(values)});
}

void TMemDataSet::replaceStoredRecords(size_t count, RecordLoader load) {
    records_.clear();
    records_.reserve(count);
    nextId_ = 1;
    // The loader's number is kept in the record, because later inserts and deletes shift the
    // record's index.
    for (size_t i = 0; i < count; ++i)
        records_.push_back({nextId_++, {}, false, i});
    load_ = std::move(load);
    // The cursor keeps its place by number: with 3 new records, position 1 stays on a record,
    // while position 7 becomes 3, past the end and off any record.
    if (position_ > records_.size())
        position_ = records_.size();
    onRecord_ = onRecord_ && position_ < records_.size();
    visibleValid_ = false;
}

RecordBuffer& TMemDataSet::valuesOf(Record& record) {
    if (!record.loaded) {
        // If the loader throws, loaded stays false and the next read tries again.
        record.values = load_(record.source);
        record.values.resize(static_cast<size_t>(FieldDefs().Count()));
        record.loaded = true;
    }
    return record.values;
}

void TMemDataSet::cursorOpen() {
    // The field definitions may have changed while the dataset was closed. Records not yet loaded
    // get their size in valuesOf.
    for (Record& record : records_)
        if (record.loaded)
            record.values.resize(static_cast<size_t>(FieldDefs().Count()));
    position_ = 0;
    onRecord_ = false;
    visibleValid_ = false;
}

const std::vector<size_t>& TMemDataSet::visible() {
    if (!visibleValid_) {
        visible_.clear();
        for (size_t i = 0; i < records_.size(); ++i)
            // Without a filter every record shows, and none needs loading to decide it.
            if (!Filtered() || recordVisible(valuesOf(records_[i])))
                visible_.push_back(i);
        visibleValid_ = true;
    }
    return visible_;
}

// With visible records {1, 4, 6}, at 4 gives 1, at 5 gives 2, and at 7 gives 3, which equals the
// list's size and means none.
size_t TMemDataSet::firstVisibleFrom(size_t at) {
    const std::vector<size_t>& shown = visible();
    return static_cast<size_t>(std::lower_bound(shown.begin(), shown.end(), at) - shown.begin());
}

bool TMemDataSet::cursorFetch(FetchMode mode, RecordBuffer& buffer) {
    const std::vector<size_t>& shown = visible();
    // records_.size() stands for "no target". A fetch that returns false leaves the cursor and the
    // buffer as they were.
    size_t target = records_.size();
    switch (mode) {
    case FetchMode::Current:
        if (onRecord_ && position_ < records_.size())
            target = position_;
        break;
    case FetchMode::First:
        if (!shown.empty())
            target = shown.front();
        break;
    case FetchMode::Last:
        if (!shown.empty())
            target = shown.back();
        break;
    case FetchMode::Next: {
        // Off a record, the cursor is just before records_[position_], so that record is itself
        // the next one; adding 1 would skip it, for instance after a delete.
        size_t next = firstVisibleFrom(onRecord_ ? position_ + 1 : position_);
        if (next < shown.size())
            target = shown[next];
        break;
    }
    case FetchMode::Prior: {
        // The entry before the first one at or after position_ is the previous visible record,
        // whether or not the cursor is on a record.
        size_t at = firstVisibleFrom(position_);
        if (at > 0)
            target = shown[at - 1];
        break;
    }
    }
    if (target >= records_.size())
        return false;
    position_ = target;
    onRecord_ = true;
    buffer = valuesOf(records_[target]);
    return true;
}

void TMemDataSet::cursorPost(const RecordBuffer& buffer, PostMode mode) {
    switch (mode) {
    case PostMode::Update:
        records_.at(position_).values = buffer;
        records_[position_].loaded = true;
        break;
    case PostMode::Insert:
        if (position_ > records_.size())
            position_ = records_.size();
        // The new record takes the index position_ and pushes the one that was there back by one,
        // so the cursor ends up on the new record.
        records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(position_),
                        {nextId_++, buffer});
        break;
    case PostMode::Append:
        records_.push_back({nextId_++, buffer});
        position_ = records_.size() - 1;
        break;
    }
    // The posted record is current even if the filter hides it; cursorRecNo then gives 0.
    onRecord_ = true;
    visibleValid_ = false;
}

void TMemDataSet::cursorDelete() {
    records_.erase(records_.begin() + static_cast<std::ptrdiff_t>(position_));
    // The following record has moved into position_, so the cursor now stands just before it, or
    // at the end if the last record was deleted.
    onRecord_ = false;
    visibleValid_ = false;
}

TBookmark TMemDataSet::cursorBookmark() {
    return onRecord_ && position_ < records_.size() ? encodeBookmark(records_[position_].id)
                                                    : TBookmark();
}

size_t TMemDataSet::find(const TBookmark& bookmark) const {
    std::optional<uint64_t> id = decodeBookmark(bookmark);
    if (!id)
        return records_.size();
    auto it = std::find_if(records_.begin(), records_.end(),
                           [&](const Record& record) { return record.id == *id; });
    return static_cast<size_t>(it - records_.begin());
}

bool TMemDataSet::cursorGotoBookmark(const TBookmark& bookmark) {
    size_t at = find(bookmark);
    if (at >= records_.size())
        return false;
    position_ = at;
    onRecord_ = true;
    return true;
}

bool TMemDataSet::cursorBookmarkValid(const TBookmark& bookmark) {
    return find(bookmark) < records_.size();
}

int TMemDataSet::cursorCompareBookmarks(const TBookmark& a, const TBookmark& b) {
    size_t first = find(a);
    size_t second = find(b);
    // An unknown bookmark resolves to records_.size(), so it sorts after every known one, and two
    // unknown ones compare equal.
    return first < second ? -1 : first > second ? 1 : 0;
}

int TMemDataSet::cursorRecNo() {
    if (!onRecord_)
        return 0;
    size_t at = firstVisibleFrom(position_);
    // Record numbers count visible records from 1: with {1, 4, 6} shown, position 4 is number 2. A
    // hidden current record gives 0.
    return at < visible().size() && visible()[at] == position_ ? static_cast<int>(at) + 1 : 0;
}

bool TMemDataSet::cursorSeekRecNo(int recNo) {
    const std::vector<size_t>& shown = visible();
    if (recNo < 1 || static_cast<size_t>(recNo) > shown.size())
        return false;
    position_ = shown[static_cast<size_t>(recNo) - 1];
    onRecord_ = true;
    return true;
}

int TMemDataSet::cursorRecordCount() {
    // With a filter on, a stale list is rebuilt here, which loads the records not yet read.
    return static_cast<int>(visible().size());
}

bool TMemDataSet::cursorReadAt(int recNo, RecordBuffer& buffer) {
    const std::vector<size_t>& shown = visible();
    if (recNo < 1 || static_cast<size_t>(recNo) > shown.size())
        return false;
    // Reads by number without moving the cursor.
    buffer = valuesOf(records_[shown[static_cast<size_t>(recNo) - 1]]);
    return true;
}

TBookmark TMemDataSet::cursorBookmarkAt(int recNo) {
    const std::vector<size_t>& shown = visible();
    if (recNo < 1 || static_cast<size_t>(recNo) > shown.size())
        return {};
    return encodeBookmark(records_[shown[static_cast<size_t>(recNo) - 1]].id);
}

} // namespace korvane::db
