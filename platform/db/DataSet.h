#pragma once

#include "platform/db/DatabaseError.h"
#include "platform/db/FieldDefs.h"
#include "platform/db/Fields.h"
#include "platform/db/OptionSet.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane::db {

class TDataSource;

//   dsInactive --Open--> dsBrowse --Close--> dsInactive
//   dsBrowse --Edit--> dsEdit --Post/Cancel--> dsBrowse
//   dsBrowse --Insert/Append--> dsInsert --Post/Cancel--> dsBrowse
//   dsBrowse --SetKey--> dsSetKey --Cancel/Post--> dsBrowse
//   dsCalcFields holds only while OnCalcFields runs for a record.
enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields };

enum class TFilterOption { foCaseInsensitive = 0, foNoPartialCompare = 1 };
using TFilterOptions = OptionSet<TFilterOption>;

// A set of records with a current record, read and changed through fields. The records
// themselves come from a cursor that a subclass provides through the hooks below; this
// class keeps the state machine, the fields, the current record, events and the
// notifications of the data sources that show it.
//
// Events, in the order they fire (an exception from a Before event cancels the operation):
//   Open                      BeforeOpen, AfterOpen
//   Close                     BeforeClose, AfterClose
//   First/Last/Next/Prior/MoveBy/GotoBookmark/SetRecNo
//                             BeforeScroll, AfterScroll
//   Insert/Append             BeforeInsert, BeforeScroll, AfterInsert, AfterScroll
//   Edit                      BeforeEdit, AfterEdit
//   Post                      BeforePost, AfterPost
//   Cancel                    BeforeCancel, AfterCancel
//   Delete                    BeforeDelete, BeforeScroll, AfterDelete, AfterScroll
// Any operation that moves or re-reads the current record while a record is being edited
// or inserted first posts it (or cancels it when nothing was changed), with those events.
// OnCalcFields runs for every record read, with the state dsCalcFields. Close drops a
// record being edited or inserted; destroying a dataset fires none of its events.
class TDataSet {
public:
    using DataSetEvent = std::function<void(TDataSet&)>;
    using FilterRecordEvent = std::function<void(TDataSet&, bool& accept)>;

    TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;
    // A subclass calls closeForDestruction() in its own destructor, while its cursor exists.
    virtual ~TDataSet();

    // Opening and closing.
    void Open();
    void Close();
    bool Active() const { return state_ != TDataSetState::dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    TDataSetState State() const { return state_; }
    bool Modified() const { return modified_; }
    // Whether Insert, Edit and Delete are allowed.
    virtual bool CanModify() const { return true; }

    // Fields and definitions.
    TFieldDefs& FieldDefs() { return fieldDefs_; }
    const TFieldDefs& FieldDefs() const { return fieldDefs_; }
    TFields& Fields() { return fields_; }
    const TFields& Fields() const { return fields_; }
    int FieldCount() const { return fields_.Count(); }
    TField& FieldByName(std::string_view name) const { return fields_.FieldByName(name); }
    TField* FindField(std::string_view name) const { return fields_.FindField(name); }

    // Navigation over the visible records.
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    // Moves up to distance records (backwards when negative); returns how many it moved.
    int MoveBy(int distance);
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    // 1-based position of the current record; -1 when closed or inserting, 0 when empty.
    int RecNo();
    void SetRecNo(int recNo);
    // The number of visible records; 0 when closed.
    int RecordCount();
    bool IsEmpty() const { return !Active() || !currentLoaded_; }

    // Editing.
    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Starts entering key values (dsSetKey); what they are searched in is the subclass's.
    void SetKey();

    // Bookmarks. An empty bookmark names no record.
    TBookmark GetBookmark();
    void GotoBookmark(const TBookmark& bookmark);
    bool BookmarkValid(const TBookmark& bookmark);
    // <0, 0 or >0 by the records' order; an empty bookmark comes first.
    int CompareBookmarks(const TBookmark& a, const TBookmark& b);

    // Filtering. The text is the subclass's to evaluate (recordMatchesFilter); changing any of
    // these while open re-applies it and moves to the first visible record.
    const std::string& Filter() const { return filter_; }
    void SetFilter(const std::string& filter);
    bool Filtered() const { return filtered_; }
    void SetFiltered(bool filtered);
    TFilterOptions FilterOptions() const { return filterOptions_; }
    void SetFilterOptions(TFilterOptions options);

    // Re-reads the records, staying on the current one if it still exists.
    void Refresh();

    // Suspends data-source notifications; the last EnableControls sends one change.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

    // The visible record at 1-based position recNo, with its calculated fields, read without
    // moving the current record and without events or notifications (for grids). Empty when
    // closed or recNo is outside 1..RecordCount.
    std::optional<RowValues> readRecordAt(int recNo);
    // The bookmark of the visible record at recNo, read the same way; empty when there is
    // none. Lets a grid keep its selected rows.
    TBookmark bookmarkAt(int recNo);

    DataSetEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    DataSetEvent BeforeScroll, AfterScroll;
    DataSetEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    DataSetEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    DataSetEvent BeforeDelete, AfterDelete;
    DataSetEvent OnCalcFields;
    // Decides visibility of a record while Filtered, unless a subclass evaluates Filter.
    FilterRecordEvent OnFilterRecord;

protected:
    enum class FetchMode { Current, First, Last, Next, Prior };
    enum class PostMode { Update, Insert, Append };

    // The cursor, implemented by every concrete dataset. Record buffers hold one value per
    // field definition. Positions count visible records only (see recordVisible).

    // Opens the data; FieldDefs() holds its columns on return.
    virtual void cursorOpen() = 0;
    virtual void cursorClose() = 0;
    // Moves the cursor as mode says and writes every value of buffer (which may hold a wiped
    // record of another size) with the record it lands on. Returns
    // false and leaves the cursor where it was when there is no such record. Current
    // re-reads the record under the cursor, visible or not.
    virtual bool cursorFetch(FetchMode mode, RecordBuffer& buffer) = 0;
    // Stores buffer: Update replaces the record under the cursor, Insert adds a record
    // before it (or where the order puts it), Append adds one at the end (or where the
    // order puts it). Afterwards the cursor is on the stored record. A refused record
    // raises an exception and changes nothing.
    virtual void cursorPost(const RecordBuffer& buffer, PostMode mode) = 0;
    // Deletes the record under the cursor. Afterwards the cursor lies between the records
    // that surrounded it: Next fetches the one after, Prior the one before.
    virtual void cursorDelete() = 0;
    virtual TBookmark cursorBookmark() = 0;
    // Puts the cursor on the bookmarked record; false when it no longer exists.
    virtual bool cursorGotoBookmark(const TBookmark& bookmark) = 0;
    virtual bool cursorBookmarkValid(const TBookmark& bookmark) = 0;
    virtual int cursorCompareBookmarks(const TBookmark& a, const TBookmark& b) = 0;
    // 1-based position of the record under the cursor among the visible records.
    virtual int cursorRecNo() = 0;
    // Puts the cursor on the visible record at recNo; false when there is none.
    virtual bool cursorSeekRecNo(int recNo) = 0;
    virtual int cursorRecordCount() = 0;
    // Fills buffer with the visible record at recNo without moving the cursor.
    virtual bool cursorReadAt(int recNo, RecordBuffer& buffer) = 0;
    // The bookmark of the visible record at recNo, without moving the cursor; empty if none.
    virtual TBookmark cursorBookmarkAt(int recNo) = 0;
    // Re-reads data that may have changed outside this dataset.
    virtual void cursorRefresh() {}
    // Filter, Filtered or FilterOptions changed while open.
    virtual void cursorFilterChanged() {}

    // Whether the record passes Filter; a subclass that evaluates the filter text overrides
    // it. By default OnFilterRecord decides, reading the record through the fields.
    virtual bool recordMatchesFilter(const RecordBuffer& buffer);
    // What a cursor calls to decide whether a record is visible.
    bool recordVisible(const RecordBuffer& buffer);

    // Closes without firing events: their handlers may belong to objects already gone. Data
    // sources are still told.
    void closeForDestruction();

    // The key values entered since SetKey, one per field definition.
    const RecordBuffer& keyBuffer() const { return key_.data; }

    // Scrolls as GotoBookmark does, to the record that placeCursor puts the cursor on (false:
    // record not found): a search that already stands on the record need not seek it again.
    void scrollTo(const std::function<bool()>& placeCursor);

private:
    friend class TField;
    friend class TDataSource;

    // Its values are wiped whenever it lets them go.
    struct Row {
        RecordBuffer data;
        std::vector<FieldValue> calc;

        Row() = default;
        Row(RecordBuffer record, std::vector<FieldValue> calculated)
            : data(std::move(record)), calc(std::move(calculated)) {}
        Row(const Row&) = default;
        Row(Row&&) noexcept = default;
        Row& operator=(const Row& other) {
            if (this != &other) {
                wipe();
                data = other.data;
                calc = other.calc;
            }
            return *this;
        }
        Row& operator=(Row&& other) noexcept {
            if (this != &other) {
                wipe();
                data = std::move(other.data);
                calc = std::move(other.calc);
            }
            return *this;
        }
        ~Row() { wipe(); }
        void wipe() {
            wipeValues(data);
            wipeValues(calc);
        }
    };
    enum class Notification {
        ActiveChanged,
        StateChanged,
        DataSetChanged,
        Scrolled,
        RecordChanged
    };

    void requireActive() const;
    void requireCanModify() const;
    void checkBrowseMode();
    void scrollToCursor(const std::function<bool()>& placeCursor);
    void fire(const DataSetEvent& event);
    void setState(TDataSetState state);

    void bindFields();
    void unbindFields();
    Row blankRow() const;
    bool loadCurrent(FetchMode mode);
    void settleAfterRemoval();
    void calculateFields(Row& row);
    void beginInsert(PostMode mode);
    void filterChanged();

    const FieldValue* fieldValue(const TField& field) const;
    void setFieldValue(TField& field, FieldValue&& value);

    void attach(TDataSource& source);
    void detach(TDataSource& source);
    void notify(Notification what, TField* field = nullptr);

    TFieldDefs fieldDefs_;
    TFields fields_;
    int calcFieldCount_ = 0;
    TDataSetState state_ = TDataSetState::dsInactive;
    bool modified_ = false;
    bool bof_ = true;
    bool eof_ = true;

    Row current_;
    bool currentLoaded_ = false; // current_ holds a record
    Row saved_;                  // the record before Edit or Insert, for Cancel
    bool savedLoaded_ = false;
    PostMode insertMode_ = PostMode::Insert;
    Row key_;
    Row* activeRow_ = &current_; // the record the fields read and write
    // Where the next record is read: wiped, with the room of the texts it held. Every cursor
    // writes each value of the buffer it fills.
    Row spare_;

    std::string filter_;
    bool filtered_ = false;
    TFilterOptions filterOptions_;

    std::vector<TDataSource*> dataSources_;
    int disableCount_ = 0;
    bool activeWhenDisabled_ = false;
    TDataSetState stateWhenDisabled_ = TDataSetState::dsInactive;
};

} // namespace korvane::db
