#include "engine/sql/ResultRows.h"

namespace korvane::engine::sql {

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
