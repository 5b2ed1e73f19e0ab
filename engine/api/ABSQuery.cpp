#include "engine/api/ABSQuery.h"

#include "engine/api/ABSDatabase.h"
#include "engine/api/DatabaseCatalog.h"
#include "engine/api/PackedTableRows.h"
#include "engine/api/SqlRowValues.h"
#include "engine/sql/Executor.h"
#include "engine/sql/Lexer.h"
#include "platform/db/DatabaseError.h"
#include "platform/os/ScopeGuard.h"
#include "platform/os/Secret.h"

#include <cstring>

namespace korvane::engine {

namespace {

db::TFieldType fieldTypeOf(sql::SqlType type) {
    switch (type) {
    case sql::SqlType::Integer:
        return db::TFieldType::ftLargeint;
    case sql::SqlType::Float:
        return db::TFieldType::ftFloat;
    case sql::SqlType::Boolean:
        return db::TFieldType::ftBoolean;
    default:
        return db::TFieldType::ftString;
    }
}

// A parameter that was never given a type goes to the engine as null.
sql::ParamList paramList(const db::TParams& params) {
    sql::ParamList list;
    for (int i = 0; i < params.Count(); ++i) {
        const db::TParam& param = params[i];
        sql::Value value;
        if (param.DataType() != db::TFieldType::ftUnknown)
            value = param.value();
        list.push_back({param.Name(), value});
    }
    return list;
}

} // namespace

// Closing has to start here: once the base destructor runs, virtual calls no longer reach this
// class's cursor overrides, and the members they use are gone.
TABSQuery::~TABSQuery() {
    closeForDestruction();
}

void TABSQuery::SetSQL(std::vector<std::string> lines) {
    if (lines == sql_)
        return;
    // An unchanged text returned above, leaving the query open and prepared. Otherwise the old
    // parse is dropped with the old text, and rebuildParams comes last because it reads the new
    // sql_.
    Close();
    prepared_.reset();
    sql_ = std::move(lines);
    rebuildParams();
}

void TABSQuery::SetPrepared(bool prepared) {
    if (!prepared) {
        prepared_.reset();
        return;
    }
    // Setting true again keeps the existing parse; the current parameter values are bound later,
    // in run.
    if (!prepared_)
        prepared_ = std::make_unique<sql::PreparedSql>(SQLText(), paramList(params_));
}

sql::StatementOutcome TABSQuery::run(TABSDatabase& database) {
    // A statement reads and changes what one committed state holds.
    auto lock = database.LockForRead();
    TABSDatabaseCatalog catalog(database);
    if (prepared_)
        return prepared_->run(catalog, paramList(params_));
    return sql::runSql(catalog, SQLText(), paramList(params_));
}

std::string TABSQuery::SQLText() const {
    std::string text;
    for (size_t i = 0; i < sql_.size(); ++i)
        text += (i ? "\n" : "") + sql_[i];
    return text;
}

// Splits at line feeds and drops one carriage return before each, so "a\r\nb" gives "a" and "b". A
// trailing line feed yields a final empty line, and empty text yields one empty line.
void TABSQuery::SetSQLText(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    SetSQL(std::move(lines));
}

void TABSQuery::rebuildParams() {
    db::TParams rebuilt;
    for (const std::string& name : sql::parameterNames(SQLText()))
        rebuilt.CreateParam(db::TFieldType::ftUnknown, name);
    // Values are taken over while params_ still holds the old set, so this must precede the Clear
    // below.
    rebuilt.AssignValues(params_);
    params_.Clear();
    for (int i = 0; i < rebuilt.Count(); ++i)
        params_.CreateParam(rebuilt[i].DataType(), rebuilt[i].Name()).AssignValue(rebuilt[i]);
}

void TABSQuery::ExecSQL() {
    bool opened = false;
    TABSDatabase& database = findDatabase(opened);
    rowsAffected_ = 0;
    auto cleanup = atScopeExit([&] {
        if (opened)
            database.Close();
    });
    rowsAffected_ = run(database).rowsAffected;
}

void TABSQuery::cursorOpen() {
    TABSDatabase& database = attachDatabase();
    {
        auto undo = onFailure([&] { detachDatabase(); });
        sql::StatementOutcome outcome = run(database);
        sql::SqlResult& result = resultOf(outcome);
        FieldDefs().Clear();
        for (const sql::ResultColumn& column : result.columns) {
            FieldDefs().Add(column.name, fieldTypeOf(column.type),
                            column.type == sql::SqlType::Integer ? 0 : column.size);
        }
        takeRows(result);
    }
    position_ = 0;
    onRow_ = false;
}

// Runs the statement again, so that the rows show every change made since the query opened.
void TABSQuery::cursorRefresh() {
    sql::StatementOutcome outcome = run(*Database());
    takeRows(resultOf(outcome));
}

sql::SqlResult& TABSQuery::resultOf(sql::StatementOutcome& outcome) {
    rowsAffected_ = outcome.rowsAffected;
    // Checked after the statement has run, so rowsAffected_ is already set when this raises.
    if (!outcome.result)
        db::raiseDatabaseError("The SQL statement returns no result set");
    return *outcome.result;
}

// The rows stay as the statement gave them; each becomes dataset values when it is read.
void TABSQuery::takeRows(sql::SqlResult& result) {
    rows_ = std::make_shared<const sql::ResultRows>(std::move(result.rows));
    packed_ = dynamic_cast<const PackedTableRows*>(rows_->stored());
    visibleValid_ = false;
}

std::shared_ptr<const sql::ResultRows> TABSQuery::noRows() {
    static const auto none = std::make_shared<const sql::ResultRows>();
    return none;
}

void TABSQuery::storeRow(size_t i, db::RecordBuffer& buffer) {
    if (packed_)
        packed_->loadValues(rows_->storedRow(i), buffer);
    else
        storeRowValues(rows_->row(i, scratch_), buffer);
}

TABSQuery::SharedRows TABSQuery::sharedRows() {
    if (!Active())
        return {noRows(), {}};
    return {rows_, visible()};
}

void TABSQuery::cursorClose() {
    rows_ = noRows();
    packed_ = nullptr;
    sql::wipeValues(scratch_);
    visible_.clear();
    visibleValid_ = false;
    detachDatabase();
}

const std::vector<size_t>& TABSQuery::visible() {
    if (!visibleValid_) {
        visible_.clear();
        db::RecordBuffer values;
        const WipeAtExit wipeValues([&values] { db::wipeValues(values); });
        for (size_t i = 0; i < rows_->size(); ++i) {
            // Without a filter every row shows, and none needs converting to decide it.
            bool shown = true;
            if (Filtered()) {
                storeRow(i, values);
                shown = recordVisible(values);
            }
            if (shown)
                visible_.push_back(i);
        }
        visibleValid_ = true;
        if (position_ > visible_.size())
            position_ = visible_.size();
        onRow_ = onRow_ && position_ < visible_.size();
    }
    return visible_;
}

bool TABSQuery::cursorFetch(FetchMode mode, db::RecordBuffer& buffer) {
    const auto& rows = visible();
    size_t target;
    switch (mode) {
    case FetchMode::Current:
        if (!onRow_)
            return false;
        target = position_;
        break;
    case FetchMode::First:
        if (rows.empty())
            return false;
        target = 0;
        break;
    case FetchMode::Last:
        if (rows.empty())
            return false;
        target = rows.size() - 1;
        break;
    case FetchMode::Next:
        target = onRow_ ? position_ + 1 : position_;
        if (target >= rows.size())
            return false;
        break;
    default: // Prior
        if (position_ == 0)
            return false;
        target = position_ - 1;
        break;
    }
    position_ = target;
    onRow_ = true;
    storeRow(rows[target], buffer);
    // A cursor mostly goes on to the next rows: the values of one a few rows ahead are asked
    // for now, so that they are in the cache by then.
    constexpr size_t kAhead = 4;
    if (target + kAhead < rows.size())
        rows_->prefetch(rows[target + kAhead]);
    return true;
}

void TABSQuery::cursorPost(const db::RecordBuffer&, PostMode) {
    db::raiseDatabaseError(db::errors::kReadOnlyDataSet);
}

void TABSQuery::cursorDelete() {
    db::raiseDatabaseError(db::errors::kReadOnlyDataSet);
}

// A bookmark is the raw bytes of an index into rows_, not into visible_, so it still names the
// same row after the filter changes.
db::TBookmark TABSQuery::bookmarkOf(size_t row) {
    db::TBookmark bookmark(sizeof row, '\0');
    std::memcpy(bookmark.data(), &row, sizeof row);
    return bookmark;
}

std::optional<size_t> TABSQuery::rowOf(const db::TBookmark& bookmark) {
    // Rejects the empty bookmark that cursorBookmark gives when off a row, and any other of the
    // wrong length.
    if (bookmark.size() != sizeof(size_t))
        return std::nullopt;
    size_t row;
    std::memcpy(&row, bookmark.data(), sizeof row);
    return row;
}

db::TBookmark TABSQuery::cursorBookmark() {
    const auto& rows = visible();
    return onRow_ ? bookmarkOf(rows[position_]) : db::TBookmark();
}

// Searches the visible rows for the bookmarked index; a malformed bookmark or a row hidden by the
// filter returns false and leaves the cursor where it was.
bool TABSQuery::cursorGotoBookmark(const db::TBookmark& bookmark) {
    auto row = rowOf(bookmark);
    const auto& rows = visible();
    for (size_t i = 0; row && i < rows.size(); ++i) {
        if (rows[i] == *row) {
            position_ = i;
            onRow_ = true;
            return true;
        }
    }
    return false;
}

// Tests against all rows of the result, so a row the filter hides still counts as valid here.
bool TABSQuery::cursorBookmarkValid(const db::TBookmark& bookmark) {
    auto row = rowOf(bookmark);
    return row && *row < rows_->size();
}

int TABSQuery::cursorCompareBookmarks(const db::TBookmark& a, const db::TBookmark& b) {
    auto x = rowOf(a), y = rowOf(b);
    // A malformed bookmark sorts before a well-formed one, and two malformed ones compare equal.
    if (!x || !y)
        return static_cast<int>(x.has_value()) - static_cast<int>(y.has_value());
    return *x < *y ? -1 : (*x > *y ? 1 : 0);
}

int TABSQuery::cursorRecNo() {
    // Called for its side effect: a pending rebuild may clear onRow_ or lower position_.
    visible();
    return onRow_ ? static_cast<int>(position_) + 1 : 0;
}

bool TABSQuery::cursorSeekRecNo(int recNo) {
    const auto& rows = visible();
    // Record numbers start at 1 within the visible rows. The test for values below 1 comes first,
    // as a negative number would turn huge in the cast.
    if (recNo < 1 || static_cast<size_t>(recNo) > rows.size())
        return false;
    position_ = static_cast<size_t>(recNo) - 1;
    onRow_ = true;
    return true;
}

int TABSQuery::cursorRecordCount() {
    return static_cast<int>(visible().size());
}

bool TABSQuery::cursorReadAt(int recNo, db::RecordBuffer& buffer) {
    const auto& rows = visible();
    if (recNo < 1 || static_cast<size_t>(recNo) > rows.size())
        return false;
    storeRow(rows[static_cast<size_t>(recNo) - 1], buffer);
    return true;
}

db::TBookmark TABSQuery::cursorBookmarkAt(int recNo) {
    const auto& rows = visible();
    if (recNo < 1 || static_cast<size_t>(recNo) > rows.size())
        return {};
    return bookmarkOf(rows[static_cast<size_t>(recNo) - 1]);
}

} // namespace korvane::engine
