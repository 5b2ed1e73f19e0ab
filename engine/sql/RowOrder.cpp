// Rows put in ORDER BY order: the comparison, the sorts and the mending of an index's order.
#include "engine/sql/RowOrder.h"

#include "engine/sql/ValueCompare.h"

#include <algorithm>

namespace korvane::engine::sql {

namespace {

int compareForOrder(const SqlRow& a, const SqlRow& b, const std::vector<SortColumn>& sort) {
    for (const SortColumn& column : sort) {
        const Value& x = a[column.column];
        const Value& y = b[column.column];
        int order = isNull(x) || isNull(y) ? static_cast<int>(!isNull(x)) - !isNull(y)
                                           : compareValues(x, y, false);
        if (order != 0)
            return column.descending ? -order : order;
    }
    return 0;
}

void prefetchTexts(const SqlRow& row, const std::vector<SortColumn>& sort) {
    for (const SortColumn& column : sort)
        if (const auto* text = std::get_if<std::string>(&row[column.column]))
            __builtin_prefetch(text->data());
}

// Moves the rows that stand out of place back by insertion, at most one move a row; false when
// more are needed. ahead(i) asks for what the comparisons of row i will read, a few rows before
// its turn.
template <typename Row, typename Before, typename Ahead>
bool mendByInsertion(std::vector<Row>& rows, Before before, Ahead ahead) {
    std::size_t movesLeft = rows.size();
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ahead(i);
        for (std::size_t j = i; j > 0 && before(rows[j], rows[j - 1]); --j) {
            if (movesLeft-- == 0)
                return false;
            std::swap(rows[j], rows[j - 1]);
        }
    }
    return true;
}

// The ORDER BY columns of stored rows, loaded for comparison. A walk in order compares each
// row with the one before, so the two loaded last are kept.
class LoadedRows {
public:
    LoadedRows(const StoredRows& rows, const std::vector<SortColumn>& sort)
        : rows_(rows), sort_(sort) {
        std::size_t width = 0;
        for (const SortColumn& column : sort)
            width = std::max(width, static_cast<std::size_t>(column.column) + 1);
        for (SqlRow& values : values_)
            values.resize(width);
    }

    const SqlRow& row(uint32_t index) {
        for (int slot = 0; slot < 2; ++slot) {
            if (loaded_[slot] && index_[slot] == index) {
                recent_ = slot;
                return values_[slot];
            }
        }
        recent_ = 1 - recent_;
        for (const SortColumn& column : sort_)
            rows_.loadValue(index, column.column, values_[recent_][column.column]);
        index_[recent_] = index;
        loaded_[recent_] = true;
        return values_[recent_];
    }

private:
    const StoredRows& rows_;
    const std::vector<SortColumn>& sort_;
    SqlRow values_[2];
    uint32_t index_[2] = {};
    bool loaded_[2] = {};
    int recent_ = 0;
};

} // namespace

void sortRows(std::vector<SqlRow>& rows, const std::vector<SortColumn>& sort) {
    std::stable_sort(rows.begin(), rows.end(), [&](const SqlRow& a, const SqlRow& b) {
        return compareForOrder(a, b, sort) < 0;
    });
}

void sortFoundRows(std::vector<FoundRow>& rows, const std::vector<SortColumn>& sort) {
    std::sort(rows.begin(), rows.end(),
              [](const FoundRow& a, const FoundRow& b) { return a.id < b.id; });
    std::stable_sort(rows.begin(), rows.end(), [&](const FoundRow& a, const FoundRow& b) {
        return compareForOrder(a.row, b.row, sort) < 0;
    });
}

bool mendIndexOrder(std::vector<FoundRow>& rows, const std::vector<SortColumn>& sort) {
    auto before = [&](const FoundRow& a, const FoundRow& b) {
        const int order = compareForOrder(a.row, b.row, sort);
        return order < 0 || (order == 0 && a.id < b.id);
    };
    // The rows are far more than the cache holds: the values of rows a few places ahead are
    // asked for early, the row itself first, its texts once the row is there.
    constexpr std::size_t kRowAhead = 8, kTextAhead = 4;
    auto ahead = [&](std::size_t i) {
        if (i + kRowAhead < rows.size())
            __builtin_prefetch(rows[i + kRowAhead].row.data());
        if (i + kTextAhead < rows.size())
            prefetchTexts(rows[i + kTextAhead].row, sort);
    };
    return mendByInsertion(rows, before, ahead);
}

bool mendStoredOrder(const StoredRows& stored, std::vector<uint32_t>& order,
                     const std::vector<SortColumn>& sort) {
    LoadedRows loaded(stored, sort);
    auto before = [&](uint32_t a, uint32_t b) {
        const SqlRow& x = loaded.row(a);
        const int compared = compareForOrder(x, loaded.row(b), sort);
        return compared < 0 || (compared == 0 && stored.id(a) < stored.id(b));
    };
    constexpr std::size_t kAhead = 8;
    auto ahead = [&](std::size_t i) {
        if (i + kAhead < order.size())
            stored.prefetch(order[i + kAhead]);
    };
    return mendByInsertion(order, before, ahead);
}

} // namespace korvane::engine::sql
