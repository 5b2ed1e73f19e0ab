/*
 * Runs random inserts, updates and deletes against a table with four indexes and compares it with
 * a plain model, a map from record address to row. Before each post the model predicts the error
 * code, or 0 for success, and the row enters the map only if the table accepted it. After each
 * batch the natural order, record numbers, index orders and key searches are checked against an
 * order computed from the map alone. The table is also reopened between batches, and at the end it
 * is emptied to see its pages given back.
 */
#include "TableFixture.h"
#include "engine/errors/ABSException.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <random>

namespace korvane::engine {
namespace {

using test::TableFixture;
using Value = std::optional<std::string>;

// A row of the model; fields by number as in the Passwords layout.
using Row = std::array<Value, 6>;

// URL and Password, fields 3 and 4, have no constant because the random rows leave them null.
constexpr int kSite = 0, kUserName = 1, kNote = 2, kCategory = 5;

// The order an index must give, stated directly: per column nulls first, then the
// collation over the indexed prefix, then over the whole text; a descending column
// reverses its column; equal keys go by record address.
struct ModelColumn {
    int field;
    bool descending;
    bool caseInsensitive;
};

// Two nulls are equal, and a null comes before a text. The final negation covers nulls too, so a
// descending column puts them last.
int compareColumn(const ModelColumn& c, const Value& a, const Value& b) {
    int r;
    if (!a || !b) {
        r = a ? 1 : b ? -1 : 0;
    } else {
        // A difference within the first 20 characters settles the order, even where comparing the
        // whole texts would let a later character decide. The longest prefixes in ValueSource are
        // exactly 20 characters, so their tails are reached only by the second comparison.
        r = compareAnsiText(a->substr(0, 20), b->substr(0, 20), c.caseInsensitive);
        if (r == 0)
            r = compareAnsiText(*a, *b, c.caseInsensitive);
        // Reduced to -1, 0 or 1 so that the negation below cannot overflow.
        r = r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    return c.descending ? -r : r;
}

int compareKeys(const std::vector<ModelColumn>& columns, const Row& a, const Row& b) {
    for (const auto& c : columns)
        if (int r = compareColumn(c, a[c.field], b[c.field]))
            return r;
    return 0;
}

// The definition given to the table and the columns used by the model come from the same list, so
// the two cannot describe different keys.
struct ModelIndex {
    TABSIndexDef def;
    std::vector<ModelColumn> columns;
};

std::vector<ModelIndex> modelIndexes() {
    auto make = [](std::string name, const std::vector<ModelColumn>& columns, bool primary,
                   bool unique) {
        ModelIndex m{{}, columns};
        m.def.name = std::move(name);
        m.def.primary = primary;
        m.def.unique = unique;
        const char* names[] = {"Site", "UserName", "Note", "URL", "Password", "Category"};
        for (const auto& c : columns)
            m.def.columns.push_back({names[c.field], c.descending, c.caseInsensitive});
        return m;
    };
    // The order matters: checks take index 0 to be the one on Site, and a row that breaks both key
    // rules is expected to fail on the primary key. CatSite ignores case in Site while the primary
    // key does not, so "abc" and "ABC" under category "01" pass the primary key and are refused by
    // CatSite.
    return {make("Site_ndx", {{kSite, false, false}}, true, false),
            make("Note_ndx", {{kNote, false, false}}, false, false),
            make("UserDesc", {{kUserName, true, true}}, false, false),
            make("CatSite", {{kCategory, false, false}, {kSite, true, true}}, false, true)};
}

// Texts that share 20-character prefixes and differ in case.
class ValueSource {
public:
    explicit ValueSource(uint32_t seed) : random_(seed) {}

    std::string text() {
        static const char* prefixes[] = {"www.shared-prefix-01",
                                         "www.shared-prefix-02",
                                         "WWW.Shared-Prefix-01",
                                         "abc",
                                         "ABC",
                                         "Abc",
                                         "m"};
        static const char* tails[] = {"", "a", "b", "A", "B", "ab", "/x", "-y", "zz"};
        std::string s = std::string(pick(prefixes)) + pick(tails) + pick(tails);
        if (random_() % 2 == 0)
            s += std::to_string(random_() % 100);
        return s;
    }
    // The percentage covers outright nulls only; a tenth of the remaining values are empty texts.
    Value maybeText(int nullPercent) {
        if (static_cast<int>(random_() % 100) < nullPercent)
            return std::nullopt;
        return random_() % 10 == 0 ? std::string() : text(); // empty text stores null
    }
    Value category() {
        static const char* codes[] = {"00", "01", "02"};
        return random_() % 5 == 0 ? Value() : Value(pick(codes));
    }
    uint32_t below(uint32_t n) { return random_() % n; }

private:
    template <size_t N> const char* pick(const char* (&items)[N]) { return items[random_() % N]; }
    std::mt19937 random_;
};

// Both key indexes hold Site; texts of these letters can only be equal when they agree
// ignoring ASCII case, which spares the model most collation calls.
bool sameLetters(const Value& a, const Value& b) {
    // A null gives false, which loses no duplicate: expectedError has already turned away a row
    // without a site, and no such row gets into the model.
    return a && b && compareTextIgnoringAsciiCase(*a, *b) == 0;
}

// Gives the value as the table will hold it. Without this the model would tell an empty text from
// a null and expect a different index order.
Value stored(const Value& v) {
    return v && v->empty() ? Value() : v;
}

class RandomizedTableTest : public ::testing::TestWithParam<uint32_t> {
protected:
    // The parameter serves as both page size and random seed, so each page size also runs its own
    // sequence of operations.
    RandomizedTableTest() : t(test::passwordsFields(), GetParam()), values(GetParam()) {
        for (auto& m : modelIndexes()) {
            // Both lists are filled in the same order, so position i means the same index in the
            // table and in the model.
            t.addIndex(m.def);
            indexes.push_back(m);
        }
    }

    std::vector<uint8_t> encode(const Row& row) const {
        auto r = t.layout().newRecord();
        for (int field = 0; field < static_cast<int>(row.size()); ++field)
            if (row[field])
                t.layout().setString(r.data(), field, *row[field]);
        return r;
    }

    Row randomRow() {
        Row row;
        row[kSite] = values.below(20) == 0 ? Value() : Value(values.text());
        row[kUserName] = values.maybeText(20);
        row[kNote] = values.maybeText(30);
        row[kCategory] = values.category();
        return row;
    }

    // The error a post of `row` must raise, judged on the model.
    uint32_t expectedError(const Row& row, std::optional<TABSPageItemID> self) const {
        // A missing site is judged before any duplicate, so a row with both faults is expected to
        // give 30330.
        if (!row[kSite])
            return 30330;
        for (const auto& m : indexes) {
            if (!m.def.primary && !m.def.unique)
                continue;
            for (const auto& [id, other] : rows)
                if (id != self && sameLetters(row[kSite], other[kSite]) &&
                    compareKeys(m.columns, row, other) == 0)
                    return m.def.primary ? 30319 : 30320;
        }
        return 0;
    }

    // Returns the error code met, or 0. The model changes only after the table call has returned,
    // so a refused post leaves the map as it was, and the next check fails if the table kept any
    // trace of it.
    uint32_t post(const Row& row, std::optional<TABSPageItemID> update) {
        auto r = encode(row);
        try {
            if (update) {
                EXPECT_TRUE(t.table().updateRecord(r.data(), *update));
                rows[*update] = row;
            } else {
                rows[t.table().addRecord(r.data())] = row;
            }
        } catch (const EABSException& e) {
            return e.NativeError();
        }
        return 0;
    }

    // Needs at least one row, since below(0) would divide by zero; runBatch inserts whenever the
    // model is empty.
    TABSPageItemID randomLiveRecord() {
        auto it = rows.begin();
        std::advance(it, values.below(static_cast<uint32_t>(rows.size())));
        return it->first;
    }

    void runBatch(int operations, int insertPercent) {
        for (int i = 0; i < operations; ++i) {
            // One roll makes the whole choice: numbers below insertPercent insert, and the rest
            // update when even and delete when odd. At 80 that leaves 80 to 99, ten updates and
            // ten deletes in a hundred.
            uint32_t dice = values.below(100);
            if (rows.empty() || static_cast<int>(dice) < insertPercent) {
                Row row = randomRow();
                for (auto& value : row)
                    value = stored(value);
                uint32_t expected = expectedError(row, std::nullopt);
                ASSERT_EQ(post(row, std::nullopt), expected);
                ++outcomes[expected];
            } else if (dice % 2 == 0) {
                TABSPageItemID id = randomLiveRecord();
                // A copy, so the model keeps the old row if the update is refused.
                Row row = rows[id];
                Row changes = randomRow();
                int field = std::vector<int>{kSite, kUserName, kNote, kCategory}[values.below(4)];
                // Only one field changes, so many updates leave some index keys as they were and
                // others have to move.
                row[field] = stored(changes[field]);
                uint32_t expected = expectedError(row, id);
                ASSERT_EQ(post(row, id), expected);
                ++outcomes[expected];
            } else {
                TABSPageItemID id = randomLiveRecord();
                ASSERT_TRUE(t.table().deleteRecord(id));
                rows.erase(id);
            }
        }
    }

    // Compares everything the table can report with the model and changes neither, so it can run
    // at any point between operations, also straight after a reopen.
    void checkAgainstModel() {
        mostRows = std::max(mostRows, rows.size());
        const BTree& siteTree = t.table().all()[0]->tree();
        int depth = 1;
        for (IndexNode n = siteTree.node(siteTree.rootPageNo()); !n.isLeaf();
             n = siteTree.node(n.child(0)))
            ++depth;
        deepestSiteTree = std::max(deepestSiteTree, depth);
        ASSERT_EQ(t.table().checkIntegrity(), std::vector<std::string>{});
        ASSERT_EQ(t.records().recordCount(), rows.size());

        std::vector<TABSPageItemID> natural;
        for (auto id = t.records().firstRecord(); id; id = t.records().nextRecord(*id))
            natural.push_back(*id);
        // The map is sorted by record address, which is the order the table must give without an
        // index.
        std::vector<TABSPageItemID> expectedNatural;
        for (const auto& [id, row] : rows)
            expectedNatural.push_back(id);
        ASSERT_EQ(natural, expectedNatural);
        for (uint32_t recNo = 1; recNo <= natural.size(); ++recNo) {
            ASSERT_EQ(t.records().setRecNo(recNo), natural[recNo - 1]);
            ASSERT_EQ(t.records().getRecNo(natural[recNo - 1]), recNo);
        }

        for (size_t i = 0; i < indexes.size(); ++i) {
            const TABSBTreeIndex& index = *t.table().all()[i];
            std::vector<TABSPageItemID> expected = expectedNatural;
            // The sort starts from address order and is stable, so rows with equal keys stay in
            // rising address order, under descending columns as well.
            std::stable_sort(expected.begin(), expected.end(), [&](auto a, auto b) {
                return compareKeys(indexes[i].columns, rows.at(a), rows.at(b)) < 0;
            });
            std::vector<TABSPageItemID> actual;
            for (auto p = index.first(); p.valid(); p = index.next(p))
                actual.push_back(index.recordAt(p));
            ASSERT_EQ(actual, expected) << index.def().name;
            // The walk from the end uses prior alone, so it finds faults in the backward links
            // that the forward walk cannot show.
            std::vector<TABSPageItemID> backwards;
            for (auto p = index.last(); p.valid(); p = index.prior(p))
                backwards.push_back(index.recordAt(p));
            std::reverse(backwards.begin(), backwards.end());
            ASSERT_EQ(backwards, expected) << index.def().name;
            // Positions count from 1; every seventh is tried (1, 8, 15 and so on), in both
            // directions between position and record.
            for (uint64_t recNo = 1; recNo <= expected.size(); recNo += 7) {
                TABSPageItemID id = expected[recNo - 1];
                ASSERT_EQ(index.recordAtPosition(recNo), id);
                ASSERT_EQ(index.positionOf(encode(rows.at(id)).data(), id), recNo);
            }
        }
        // Stored sites are found by an exact, case-sensitive key search.
        const TABSBTreeIndex& sites = *t.table().all()[0];
        int n = 0;
        for (const auto& [id, row] : rows) {
            if (n++ % 3 != 0)
                continue;
            BTreePosition p = sites.findKey(encode(row).data(), 1);
            // Site is the primary key, so at most one row matches and the search must return this
            // very record, not one whose site differs only in case.
            ASSERT_TRUE(p.valid());
            ASSERT_EQ(sites.recordAt(p), id);
        }
    }

    TableFixture t;
    ValueSource values;
    std::vector<ModelIndex> indexes;
    std::map<TABSPageItemID, Row> rows;
    std::map<uint32_t, int> outcomes; // posts by the error they met (0: none)
    size_t mostRows = 0;
    int deepestSiteTree = 0;
};

TEST_P(RandomizedTableTest, MatchesTheModelThroughInsertsUpdatesDeletesAndReopens) {
    // The insert share drops from 80 to 30, where deletes, at 35 in a hundred, overtake inserts,
    // so the trees are made to shrink as well as grow.
    const int insertPercents[] = {80, 80, 70, 50, 40, 30, 60, 50};
    int batch = 0;
    for (int insertPercent : insertPercents) {
        // A fatal assertion only leaves the function it stands in; this wrapper ends the test too,
        // before later batches run on a model that no longer matches.
        ASSERT_NO_FATAL_FAILURE(runBatch(200, insertPercent)) << "batch " << batch;
        ASSERT_NO_FATAL_FAILURE(checkAgainstModel()) << "batch " << batch;
        // Reopens after batches 3 and 6; the same check must then pass on what was stored.
        if (++batch % 3 == 0) {
            t.reopen();
            ASSERT_NO_FATAL_FAILURE(checkAgainstModel()) << "reopened after batch " << batch;
        }
    }
    // Delete everything: every index shrinks back to its root.
    while (!rows.empty()) {
        TABSPageItemID id = rows.begin()->first;
        ASSERT_TRUE(t.table().deleteRecord(id));
        rows.erase(id);
    }
    ASSERT_NO_FATAL_FAILURE(checkAgainstModel());
    // Five pages in all: the four index roots and one more.
    EXPECT_EQ(t.store().pagesInUse(), 1 + indexes.size());
    // The run met every kind of post and grew real trees.
    for (uint32_t code : {0u, 30319u, 30320u, 30330u})
        EXPECT_GT(outcomes[code], 10) << code;
    EXPECT_GT(mostRows, 300u);
    EXPECT_GE(deepestSiteTree, 2);
}

// Database-sized pages, and small pages that make every tree several levels deep.
INSTANTIATE_TEST_SUITE_P(PageSizes, RandomizedTableTest,
                         ::testing::Values(test::kDatabasePageDataSize, 1100u));

} // namespace
} // namespace korvane::engine
