#pragma once

#include "engine/api/ABSDataSet.h"
#include "engine/sql/PreparedSql.h"
#include "engine/sql/ResultRows.h"
#include "platform/db/Params.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvane::engine {

class PackedTableRows;

// A query of a database: runs the SQL text on Open or ExecSQL and shows the result of the last
// statement, materialised in memory and read-only. The text is parsed again, and the
// parameters bound, every time it runs, unless the query is prepared: then it is parsed once
// and each run binds the parameters' current values.
class TABSQuery : public TABSDataSet {
public:
    TABSQuery() = default;
    ~TABSQuery() override;

    // The text as lines. Changing it closes the query and rebuilds Params from the ":Name"
    // markers, keeping the values of parameters whose names remain.
    const std::vector<std::string>& SQL() const { return sql_; }
    void SetSQL(std::vector<std::string> lines);
    // The lines joined by line breaks; setting splits at them.
    std::string SQLText() const;
    void SetSQLText(const std::string& text);

    db::TParams& Params() { return params_; }
    const db::TParams& Params() const { return params_; }
    db::TParam& ParamByName(const std::string& name) { return params_.ParamByName(name); }

    // Setting true parses the text now (raising its syntax errors); Open and ExecSQL then
    // reuse the parse until the text changes, which unprepares. Parameter values stay.
    bool Prepared() const { return prepared_ != nullptr; }
    void SetPrepared(bool prepared);

    // Runs the statements without keeping a result; RowsAffected adds up their changed rows.
    void ExecSQL();
    int64_t RowsAffected() const { return rowsAffected_; }

    // Results are never live: the rows cannot be changed through the query.
    bool CanModify() const override { return false; }

    // The rows of the last run that the filter lets through, as the statement gave them (text
    // in the code page). Shared, they stay readable after the query is run again or closed.
    struct SharedRows {
        std::shared_ptr<const sql::ResultRows> rows;
        std::vector<size_t> shown; // indexes into *rows, in the query's order
    };
    SharedRows sharedRows();

protected:
    void cursorOpen() override;
    void cursorClose() override;
    bool cursorFetch(FetchMode mode, db::RecordBuffer& buffer) override;
    void cursorPost(const db::RecordBuffer& buffer, PostMode mode) override;
    void cursorDelete() override;
    db::TBookmark cursorBookmark() override;
    bool cursorGotoBookmark(const db::TBookmark& bookmark) override;
    bool cursorBookmarkValid(const db::TBookmark& bookmark) override;
    int cursorCompareBookmarks(const db::TBookmark& a, const db::TBookmark& b) override;
    int cursorRecNo() override;
    bool cursorSeekRecNo(int recNo) override;
    int cursorRecordCount() override;
    bool cursorReadAt(int recNo, db::RecordBuffer& buffer) override;
    db::TBookmark cursorBookmarkAt(int recNo) override;
    void cursorRefresh() override;
    void cursorFilterChanged() override { visibleValid_ = false; }

private:
    void rebuildParams();
    sql::StatementOutcome run(TABSDatabase& database);
    // The outcome's rows, counting its changed rows; raises for a statement without rows.
    sql::SqlResult& resultOf(sql::StatementOutcome& outcome);
    void takeRows(sql::SqlResult& result);
    const std::vector<size_t>& visible();
    static std::shared_ptr<const sql::ResultRows> noRows();
    // Row i of the result as dataset values.
    void storeRow(size_t i, db::RecordBuffer& buffer);
    static db::TBookmark bookmarkOf(size_t row);
    static std::optional<size_t> rowOf(const db::TBookmark& bookmark);

    std::vector<std::string> sql_;
    db::TParams params_;
    std::unique_ptr<sql::PreparedSql> prepared_;
    int64_t rowsAffected_ = 0;

    // The result's rows as the statement gave them (text in the code page).
    std::shared_ptr<const sql::ResultRows> rows_ = noRows();
    // The table's packed records when the rows are those: loaded straight as dataset values.
    const PackedTableRows* packed_ = nullptr;
    // Where another stored row is loaded on its way to dataset values.
    sql::SqlRow scratch_;
    // Indexes into rows_ of the rows the filter lets through.
    std::vector<size_t> visible_;
    bool visibleValid_ = false;
    // The cursor: visible_[position_] when onRow_, else before it (or before the first row).
    size_t position_ = 0;
    bool onRow_ = false;
};

} // namespace korvane::engine
