#pragma once

#include "engine/sql/SqlTable.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace korvane::engine::sql {

// The rows of a query result, in the result's order: either rows the executor made, or a
// table's stored rows in an order laid over them. Readers go through a scratch row, which
// stored rows are loaded into and made rows leave alone.
class ResultRows {
public:
    ResultRows() = default;
    explicit ResultRows(std::vector<SqlRow> rows) : made_(std::move(rows)) {}
    // order: indexes into stored, one per row of the result.
    ResultRows(std::shared_ptr<const StoredRows> stored, std::vector<uint32_t> order)
        : stored_(std::move(stored)), order_(std::move(order)) {}
    // Made rows may hold deciphered passwords: wiped when let go.
    ResultRows(ResultRows&&) noexcept = default;
    ResultRows& operator=(ResultRows&& other) noexcept;
    ~ResultRows();

    size_t size() const { return stored_ ? order_.size() : made_.size(); }
    bool empty() const { return size() == 0; }

    // The row's values: the made row itself, or the stored row loaded into scratch.
    const SqlRow& row(size_t i, SqlRow& scratch) const {
        if (!stored_)
            return made_[i];
        stored_->load(order_[i], scratch);
        return scratch;
    }
    // One value of the row: the made row's, or the stored one loaded into scratch.
    const Value& value(size_t i, size_t column, Value& scratch) const {
        if (!stored_)
            return made_[i][column];
        stored_->loadValue(order_[i], column, scratch);
        return scratch;
    }

    // The stored rows (null for made rows) and which of them row i is: for a reader that
    // knows their kind and loads them its own way.
    const StoredRows* stored() const { return stored_.get(); }
    size_t storedRow(size_t i) const { return order_[i]; }

    // Asks for a row to be brought into the processor's cache: a reader going through the
    // rows asks for one a few places ahead while it handles this one.
    void prefetch(size_t i) const;

private:
    std::vector<SqlRow> made_;
    std::shared_ptr<const StoredRows> stored_;
    std::vector<uint32_t> order_;
};

} // namespace korvane::engine::sql
