#pragma once

#include "platform/db/DataSet.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace korvane::db {

// A dataset over records held in memory, in the order they were added. Define FieldDefs()
// before opening; the records stay when the dataset is closed. Bookmarks name a record by
// a number it keeps for its life, so they survive inserts and deletes of other records.
class TMemDataSet : public TDataSet {
public:
    TMemDataSet() = default;
    ~TMemDataSet() override;

    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool CanModify() const override { return !readOnly_; }

    // Stores a record at the end without events; only while closed. Missing values at the
    // end are null.
    void addStoredRecord(RecordBuffer values);

protected:
    // Replaces every record, also while open, with count records whose values load(i) makes
    // for the i-th when it is first read, so that records nobody reads cost nothing. They
    // are numbered afresh, so a bookmark taken before names the record at the same position
    // after (as in a re-run query).
    using RecordLoader = std::function<RecordBuffer(size_t)>;
    void replaceStoredRecords(size_t count, RecordLoader load);

    void cursorOpen() override;
    void cursorClose() override {}
    bool cursorFetch(FetchMode mode, RecordBuffer& buffer) override;
    void cursorPost(const RecordBuffer& buffer, PostMode mode) override;
    void cursorDelete() override;
    TBookmark cursorBookmark() override;
    bool cursorGotoBookmark(const TBookmark& bookmark) override;
    bool cursorBookmarkValid(const TBookmark& bookmark) override;
    int cursorCompareBookmarks(const TBookmark& a, const TBookmark& b) override;
    int cursorRecNo() override;
    bool cursorSeekRecNo(int recNo) override;
    int cursorRecordCount() override;
    bool cursorReadAt(int recNo, RecordBuffer& buffer) override;
    TBookmark cursorBookmarkAt(int recNo) override;
    void cursorRefresh() override { visibleValid_ = false; }
    void cursorFilterChanged() override { visibleValid_ = false; }

private:
    struct Record {
        uint64_t id;
        RecordBuffer values;
        bool loaded = true;
        size_t source = 0; // what load_ makes the values from, while not loaded
    };

    RecordBuffer& valuesOf(Record& record);

    const std::vector<size_t>& visible();
    // Index into visible() of the first visible record at or after records_[at].
    size_t firstVisibleFrom(size_t at);
    // Index into records_ of the record with this bookmark, or records_.size().
    size_t find(const TBookmark& bookmark) const;

    std::vector<Record> records_;
    RecordLoader load_;
    uint64_t nextId_ = 1;
    bool readOnly_ = false;

    // The cursor: on records_[position_], or (onRecord_ false) just before it.
    size_t position_ = 0;
    bool onRecord_ = false;

    // Indexes into records_ of the visible records, in order; rebuilt after changes.
    std::vector<size_t> visible_;
    bool visibleValid_ = false;
};

} // namespace korvane::db
