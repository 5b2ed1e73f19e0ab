/*
 * Checks B-tree indexes over a small table: key order, lookups, uniqueness, nulls, page use and
 * integrity reports. Each test defines one or more indexes on the fixture's table, posts records
 * through the table so that constraints and indexes see them, then reads the index back through
 * the records its entries point to. Expected orders are written as Site texts, because an index
 * entry itself yields an address. Calls on t.records() change records without touching the
 * indexes, which the damage test relies on.
 */
#include "TableFixture.h"
#include "engine/errors/ABSException.h"

#include <gtest/gtest.h>

namespace korvane::engine {
namespace {

using test::TableFixture;
using Sites = std::vector<std::optional<std::string>>;

// The second and third values of a column, where given, make it descending and blind to case:
// {"Note", true} runs from high to low, and {"Site", false, true} takes "Abc" and "abc" as one
// key.
TABSIndexDef indexOn(std::string name, std::vector<TABSIndexColumn> columns, bool primary = false,
                     bool unique = false) {
    TABSIndexDef def;
    def.name = std::move(name);
    def.primary = primary;
    def.unique = unique;
    def.columns = std::move(columns);
    return def;
}

TABSIndexDef siteIndex() {
    return indexOn("Site_ndx", {{"Site"}}, true);
}

class RecordIndexTest : public ::testing::Test {
protected:
    // Posts through the table, not the record manager, so constraints are checked and existing
    // indexes get their entry. The returned address stays the record's handle for later updates
    // and deletes.
    TABSPageItemID add(const std::optional<std::string>& site,
                       const std::optional<std::string>& note = std::nullopt) {
        auto r = t.record(site, note);
        return t.table().addRecord(r.data());
    }

    // Builds a probe record holding just the site and compares one key column. The answer is read
    // back from the record the entry points to, so a hit also shows that the entry's address is
    // right.
    std::optional<std::string> findKey(const TABSBTreeIndex& index, const std::string& site) {
        auto r = t.record(site);
        BTreePosition p = index.findKey(r.data(), 1);
        if (!p.valid())
            return std::nullopt;
        return t.siteOf(index.recordAt(p));
    }

    // The native error and text a post of the record raises; 0 if it succeeds.
    std::pair<uint32_t, std::string> postError(const std::optional<std::string>& site,
                                               std::optional<TABSPageItemID> update = {}) {
        auto r = t.record(site);
        try {
            if (update)
                t.table().updateRecord(r.data(), *update);
            else
                t.table().addRecord(r.data());
        } catch (const EABSException& e) {
            return {e.NativeError(), e.Text()};
        }
        // A post that succeeds stays in the table, so a call expected to give 0 changes what later
        // checks see.
        return {0, ""};
    }

    // GoogleTest builds a new fixture object for each test, so no index or record carries over
    // from one to the next.
    TableFixture t;
};

// With descending keys each insert lands at the very front of the tree. The definition holds the
// root's page number, so the root has to stay on its page however often the tree splits below it.
TEST_F(RecordIndexTest, DescendingInsertsKeepTheRootAndOneLeafDepth) {
    TABSBTreeIndex& index = t.addIndex(siteIndex());
    int32_t root = index.def().rootPageNo;
    EXPECT_EQ(index.keys().shortKeySize(), 23);
    Sites expected;
    // The three-digit padding makes text order equal number order: site009 sorts before site010,
    // where site9 would sort after site10.
    for (int i = 499; i >= 0; --i) {
        char site[16];
        std::snprintf(site, sizeof site, "site%03d", i);
        add(std::string(site));
        expected.insert(expected.begin(), std::string(site));
    }
    EXPECT_EQ(index.def().rootPageNo, root);
    EXPECT_EQ(t.store().getPage(root, PageType::TableIndex)->data()[0], 1); // still the root
    EXPECT_EQ(t.sitesInOrder(index), expected);
    EXPECT_EQ(t.table().checkIntegrity(), std::vector<std::string>{});

    // A cursor on a deleted record finds the entry that followed it.
    auto r = t.record("site250");
    // The address must be taken before the delete, since seek is given both the key and the
    // address of the record that is gone. With site250 removed it lands on the next entry,
    // site251.
    TABSPageItemID id = index.recordAt(index.findKey(r.data(), 1));
    ASSERT_TRUE(t.table().deleteRecord(id));
    EXPECT_EQ(t.siteOf(index.recordAt(index.seek(r.data(), id))), "site251");
}

// The five keys agree in their first 20 characters, so their order and their uniqueness can be
// settled only by the text after that.
TEST_F(RecordIndexTest, PrefixTiesAreOrderedByTheFullText) {
    TABSBTreeIndex& index = t.addIndex(siteIndex());
    const std::string prefix = "www.example-company."; // 20 characters
    const Sites inserted{prefix + "org/b", prefix + "com", prefix, prefix + "org/a",
                         prefix + "net"};
    for (const auto& site : inserted)
        add(site);
    EXPECT_EQ(t.sitesInOrder(index),
              (Sites{prefix, prefix + "com", prefix + "net", prefix + "org/a", prefix + "org/b"}));
    for (const auto& site : inserted)
        EXPECT_EQ(findKey(index, *site), site);
    // This text is the beginning of two stored keys, org/a and org/b, but is no key itself; a
    // lookup must not take the shared beginning for a match.
    EXPECT_EQ(findKey(index, prefix + "org"), std::nullopt);
    EXPECT_EQ(postError(prefix + "net").first, 30319u);
    EXPECT_EQ(t.table().checkIntegrity(), std::vector<std::string>{});
}

TEST_F(RecordIndexTest, CaseVariantsAreDifferentKeysUnlessTheColumnIgnoresCase) {
    TABSBTreeIndex& index = t.addIndex(siteIndex());
    add(std::string("abc"));
    EXPECT_EQ(findKey(index, "abc"), "abc");
    EXPECT_EQ(findKey(index, "ABC"), std::nullopt);
    add(std::string("ABC"));
    EXPECT_EQ(findKey(index, "ABC"), "ABC");
    EXPECT_EQ(index.recordsInOrder().size(), 2u);

    TABSIndexDef folded = indexOn("SiteCI", {{"Site", false, true}}, false, true);
    t.addIndex(folded); // built over rows that already clash: no check
    // "Abc" differs from both stored sites for the primary index, which minds case, so the refusal
    // can come only from the folded index. That is why the code is 30320 for a unique key and not
    // 30319 for the primary one.
    auto error = postError(std::string("Abc"));
    EXPECT_EQ(error.first, 30320u);
    EXPECT_EQ(error.second, "Constraint unique 'C_Unique$Site' violated. Duplicate found.");
    EXPECT_EQ(t.counters().recordCount, 2u);
    EXPECT_EQ(t.table().checkIntegrity(), std::vector<std::string>{});
}

TEST_F(RecordIndexTest, ConstraintErrorsCarryTheirTextsAndWriteNothing) {
    t.addIndex(siteIndex());
    // The number is the zero-based field, 2 being Note in this table.
    t.table().setNotNullConstraints({{"C_NotNull$Note", 2}});
    TABSPageItemID a = add(std::string("a"), std::string("n"));
    add(std::string("b"), std::string("n"));
    // State and page count are taken before the failing posts and compared after them, which shows
    // that a refusal comes before anything is written.
    uint32_t state = t.counters().tableState;
    size_t pages = t.store().pagesInUse();

    auto r = t.record("c");
    try {
        t.table().addRecord(r.data());
        FAIL();
    } catch (const EABSException& e) {
        EXPECT_EQ(e.NativeError(), 30026u);
        EXPECT_EQ(e.Text(), "Constraint 'C_NotNull$Note' violated. Value in field 'Note' cannot "
                            "be null");
    }
    // The records of postError have no note, so with this constraint still set they would fail on
    // Note before showing the primary key errors wanted next.
    t.table().setNotNullConstraints({});
    auto nullKey = postError(std::nullopt);
    EXPECT_EQ(nullKey.first, 30330u);
    EXPECT_EQ(nullKey.second,
              "Constraint 'C_PK$Site' violated. Value in field 'Site' cannot be null");
    auto duplicate = postError(std::string("b"));
    EXPECT_EQ(duplicate.first, 30319u);
    EXPECT_EQ(duplicate.second, "Primary Key constraint 'C_PK$Site' violated. Duplicate found.");
    // Updating a to "b" collides with the other record, so an update is held to the same
    // uniqueness as an insert.
    EXPECT_EQ(postError(std::string("b"), a).first, 30319u);
    // These comparisons must precede the last post below, which succeeds and so moves the table
    // state on.
    EXPECT_EQ(t.counters().tableState, state);
    EXPECT_EQ(t.store().pagesInUse(), pages);
    EXPECT_EQ(t.siteOf(a), "a");
    EXPECT_EQ(postError(std::string("a"), a).first, 0u); // its own key is no duplicate
}

// Sites 2 (empty text) and 4 (no note) both have a null key and follow each other by address.
// Ascending gives 2, 4, then 3 with "a" and 1 with "b"; descending gives 1, 3, and then still 2
// before 4.
TEST_F(RecordIndexTest, NullsComeFirstAndEmptyTextIsNull) {
    TABSBTreeIndex& notes = t.addIndex(indexOn("Note_ndx", {{"Note"}}));
    TABSBTreeIndex& descending = t.addIndex(indexOn("NoteDesc", {{"Note", true}}));
    add(std::string("1"), std::string("b"));
    add(std::string("2"), std::string(""));
    add(std::string("3"), std::string("a"));
    add(std::string("4"));
    EXPECT_EQ(t.sitesInOrder(notes), (Sites{"2", "4", "3", "1"}));
    // Descending reverses values and nulls, not the address order of equal keys.
    EXPECT_EQ(t.sitesInOrder(descending), (Sites{"1", "3", "2", "4"}));
    // Record number 2 is the one posted with an empty note; reading it back as null shows that the
    // stored record, not just the index key, has lost the difference.
    auto r = t.layout().newRecord();
    ASSERT_TRUE(t.records().readRecord(t.records().setRecNo(2), r.data()));
    EXPECT_EQ(t.layout().getString(r.data(), 2), std::nullopt);
    EXPECT_EQ(t.table().checkIntegrity(), std::vector<std::string>{});
}

TEST_F(RecordIndexTest, FindRecordHonoursStartAndEndConditions) {
    TABSBTreeIndex& index = t.addIndex(indexOn("Note_ndx", {{"Note"}}));
    const char* notes[] = {"b", "d", "d", "f"};
    for (int i = 0; i < 4; ++i)
        add(std::to_string(i), std::string(notes[i]));
    using C = TABSSearchCondition;
    // The notes b, d, d, f belong to sites 0 to 3. A forward search gives the first entry that
    // meets the start condition, a backward one the last, so "= d" finds site 1 or site 2. The end
    // condition then judges that one entry: going backward from "> a" the search meets f, which is
    // not below f, and the result is none although both d entries would pass.
    struct Case {
        bool forward;
        C start;
        const char* startNote;
        std::optional<C> end;
        const char* endNote;
        const char* expectedSite; // nullptr: none
    } cases[] = {
        {true, C::scEqual, "d", {}, "", "1"},
        {false, C::scEqual, "d", {}, "", "2"},
        {true, C::scEqual, "c", {}, "", nullptr},
        {true, C::scGreater, "d", {}, "", "3"},
        {true, C::scGreaterEqual, "c", {}, "", "1"},
        {false, C::scLower, "d", {}, "", "0"},
        {false, C::scLowerEqual, "e", {}, "", "2"},
        {true, C::scLower, "a", {}, "", nullptr},
        {true, C::scGreater, "b", C::scLowerEqual, "c", nullptr},
        {true, C::scGreater, "b", C::scLower, "e", "1"},
        {false, C::scGreater, "a", C::scLower, "f", nullptr},
        {false, C::scLowerEqual, "z", C::scGreaterEqual, "c", "3"},
    };
    for (const auto& c : cases) {
        // The bounds take raw pointers into these buffers, so both records have to live until
        // findRecord returns.
        auto start = t.record(std::nullopt, c.startNote);
        auto end = t.record(std::nullopt, c.endNote);
        // The scEqual here is a filler for cases without an end; they pass nullptr below and the
        // bound is not used.
        TABSSearchBound endBound{c.end.value_or(C::scEqual), end.data(), 1};
        BTreePosition p =
            index.findRecord(c.forward, {c.start, start.data(), 1}, c.end ? &endBound : nullptr);
        std::optional<std::string> found;
        if (p.valid())
            found = t.siteOf(index.recordAt(p));
        EXPECT_EQ(found, c.expectedSite ? std::optional<std::string>(c.expectedSite) : std::nullopt)
            << c.forward << " " << static_cast<int>(c.start) << " " << c.startNote;
    }
}

// The sites share 20 characters and differ in the next one. All of the Site text must count before
// Note does, or the "x" of the b record could sort among the notes of the a records.
TEST_F(RecordIndexTest, MultiColumnKeysCompareFullValuesBeforeTheNextColumn) {
    TABSBTreeIndex& index =
        t.addIndex(indexOn("SiteNote", {{"Site"}, {"Note", true}}, false, true));
    const std::string prefix(20, 'p');
    add(prefix + "b", std::string("x"));
    add(prefix + "a", std::string("y"));
    add(prefix + "a", std::string("z"));
    EXPECT_EQ(t.sitesInOrder(index), (Sites{prefix + "a", prefix + "a", prefix + "b"}));
    auto probe = t.record(prefix + "a");
    // One column of a two-column key is compared, so two entries match. The lookup must give the
    // first of them in index order, which is "z" because Note descends.
    BTreePosition p = index.findKey(probe.data(), 1);
    auto r = t.layout().newRecord();
    ASSERT_TRUE(t.records().readRecord(index.recordAt(p), r.data()));
    EXPECT_EQ(t.layout().getString(r.data(), 2), "z"); // Note descends
    // The pair (a, y) is already stored, while (b, y) is new although each of its values occurs.
    // Uniqueness is judged on the columns together.
    auto clash = t.record(prefix + "a", std::string("y"));
    EXPECT_FALSE(index.canInsertRecord(clash.data()));
    auto differs = t.record(prefix + "b", std::string("y"));
    EXPECT_TRUE(index.canInsertRecord(differs.data()));
}

// The index is built over rows that already exist and must then follow a later insert. Its pages
// are not counted in the store, and it is gone after a reopen.
TEST_F(RecordIndexTest, TemporaryIndexKeepsItsPagesOutOfTheStore) {
    for (const char* site : {"m", "c", "x", "a"})
        add(std::string(site));
    // The count is compared before "b" is added, because a new record may itself need another page
    // in the store.
    size_t pages = t.store().pagesInUse();
    TABSIndexDef def = siteIndex();
    def.primary = false;
    def.temporary = true;
    TABSBTreeIndex& index = t.addIndex(def);
    EXPECT_EQ(t.store().pagesInUse(), pages);
    EXPECT_EQ(t.sitesInOrder(index), (Sites{"a", "c", "m", "x"}));
    add(std::string("b"));
    EXPECT_EQ(t.sitesInOrder(index), (Sites{"a", "b", "c", "m", "x"}));
    EXPECT_EQ(t.table().checkIntegrity(), std::vector<std::string>{});
    t.reopen();
    EXPECT_TRUE(t.table().all().empty());
}

TEST_F(RecordIndexTest, CreateIndexRefusesBadDefinitionsAndLeavesTheTableAlone) {
    t.addIndex(siteIndex());
    add(std::string("a"));
    size_t pages = t.store().pagesInUse();
    // Each definition has one thing wrong. In the last one the column is valid, so it is the name
    // that is refused: site_NDX matches the existing Site_ndx without regard to case.
    struct Case {
        TABSIndexDef def;
        uint32_t code;
        std::string text;
    } cases[] = {
        {indexOn("", {{"Site"}}), 20046, "Invalid index name ''"},
        {indexOn("X", {}), 20047, "Cannot find index field ''"},
        {indexOn("X", {{"Sitee"}}), 20050, "Cannot find index field 'Sitee'"},
        {indexOn("site_NDX", {{"Note"}}), 20022,
         "Cannot create index 'site_NDX'. Index already exists"},
    };
    for (const auto& c : cases) {
        try {
            t.addIndex(c.def);
            ADD_FAILURE() << c.text;
        } catch (const EABSException& e) {
            EXPECT_EQ(e.NativeError(), c.code);
            EXPECT_EQ(e.Text(), c.text);
        }
    }
    // One index and an unchanged page count show that a refused definition neither registers an
    // index nor leaves a page allocated.
    EXPECT_EQ(t.table().all().size(), 1u);
    EXPECT_EQ(t.store().pagesInUse(), pages);
}

TEST_F(RecordIndexTest, ADeletedTableLeavesNoPagesBehind) {
    t.addIndex(siteIndex());
    t.addIndex(indexOn("Note_ndx", {{"Note"}}));
    for (int i = 0; i < 300; ++i)
        add("site" + std::to_string(i), std::string("note"));
    // Page numbers are collected before anything is freed, so the freeing below needs just the
    // store and these numbers. Since the store must end at zero pages, a page missed by either the
    // trees or the records would show up.
    std::vector<int32_t> roots;
    for (const auto& index : t.table().all())
        roots.push_back(index->def().rootPageNo);
    int32_t recordPageIndexRoot = t.records().recordPageIndexRoot();
    for (int32_t root : roots)
        BTree::freePages(t.store(), root);
    TABSRecordManager::freeAll(t.store(), test::kTableId, recordPageIndexRoot);
    EXPECT_EQ(t.store().pagesInUse(), 0u);
}

TEST_F(RecordIndexTest, IntegrityCheckReportsDamage) {
    TABSBTreeIndex& index = t.addIndex(siteIndex());
    TABSPageItemID a = add(std::string("a"));
    add(std::string("b"));
    // A record changed behind the index's back: its entry no longer matches.
    auto r = t.record("c");
    // Updating through the record manager leaves the index entry for "a" as it was while the
    // record now says "c", which is the mismatch the check has to report.
    ASSERT_TRUE(t.records().updateRecord(r.data(), a));
    auto problems = t.table().checkIntegrity();
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems[0].find("key does not match"), std::string::npos) << problems[0];
    // An entry whose record is gone.
    ASSERT_TRUE(t.records().deleteRecord(a));
    problems = t.table().checkIntegrity();
    bool missing = false, count = false;
    for (const auto& p : problems) {
        missing |= p.find("no such record") != std::string::npos;
        count |= p.find("2 entries for 1 records") != std::string::npos;
    }
    EXPECT_TRUE(missing && count);
    // The list comes from the index entries, so it still holds the address of the deleted record
    // next to that of "b".
    EXPECT_EQ(index.recordsInOrder().size(), 2u);
}

} // namespace
} // namespace korvane::engine
