/*
 * Wipes the values of made rows when a result is overwritten or destroyed, and asks for a row's
 * data ahead of its reading.
 */
#include "engine/sql/ResultRows.h"

namespace korvane::engine::sql {

namespace {

void wipeRows(std::vector<SqlRow>& rows) {
    for (SqlRow& row : rows)
        wipeValues(row);
}

} // namespace

ResultRows& ResultRows::operator=(ResultRows&& other) noexcept {
    if (this != &other) {
        // The old rows are wiped first, since the move would free their memory with the values
        // still in it.
        wipeRows(made_);
        made_ = std::move(other.made_);
        stored_ = std::move(other.stored_);
        order_ = std::move(other.order_);
    }
    return *this;
}

ResultRows::~ResultRows() {
    wipeRows(made_);
}

void ResultRows::prefetch(size_t i) const {
    if (stored_) {
        stored_->prefetch(order_[i]);
        return;
    }
    const SqlRow& row = made_[i];
    for (const Value& value : row)
        if (const auto* text = std::get_if<std::string>(&value))
            __builtin_prefetch(text->data());
}

} // namespace korvane::engine::sql
