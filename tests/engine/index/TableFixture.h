/*
 * Builds a table with records and indexes over an in-memory page store, for tests that need real
 * pages but no database file. The constructor creates the record-page index once, then open()
 * builds the record manager on the store, layout, index root and counters, and the index set on
 * top of that manager. Tests make a buffer with record(), store it through records() and read it
 * back with siteOf().
 */
#pragma once

#include "engine/btree/TemporaryPageStore.h"
#include "engine/index/TableIndexes.h"
#include "platform/os/Collation.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::engine::test {

constexpr uint32_t kDatabasePageDataSize = 4096 - kPageHeaderSize;
constexpr int32_t kTableId = 7;

inline std::vector<TABSFieldDef> passwordsFields() {
    using A = TABSAdvancedFieldType;
    return {{"Site", 1, A::aftString, 255},    {"UserName", 2, A::aftString, 40},
            {"Note", 3, A::aftString, 255},    {"URL", 4, A::aftString, 255},
            {"Password", 5, A::aftString, 40}, {"Category", 6, A::aftString, 2}};
}

// One table over an in-memory page store the size of database pages. reopen() drops
// every object and opens the table again from what the definitions and counters would
// hold: the record-page index root, the index definitions and the counters.
class TableFixture {
public:
    explicit TableFixture(std::vector<TABSFieldDef> fields = passwordsFields(),
                          uint32_t pageDataSize = kDatabasePageDataSize)
        : store_(pageDataSize), layout_(std::move(fields)) {
        setCollationLocale("en_US");
        recordPageIndexRoot_ = TABSRecordManager::createRecordPageIndex(store_, kTableId);
        open();
    }

    TABSBTreeIndex& addIndex(TABSIndexDef def) {
        // Overwrites any id the caller put in the definition; the first index gets 100, the next
        // 101.
        def.objectId = nextObjectId_++;
        return indexes_->createIndex(store_, std::move(def));
    }

    void reopen() {
        // The definitions are copied because the index objects that hold them are destroyed below.
        // Temporary indexes are left out, so they are gone after reopening.
        std::vector<TABSIndexDef> defs;
        for (const auto& index : indexes_->all())
            if (!index->def().temporary)
                defs.push_back(index->def());
        // The index set was built on the record manager, so it goes first. References taken
        // earlier from records() or table() are invalid from here on.
        indexes_.reset();
        records_.reset();
        open();
        for (auto& def : defs)
            indexes_->openIndex(store_, def);
    }

    // Fields 0 and 2 are Site and Note of the default definition; with other fields, those
    // positions must hold strings if values are passed. Anything not given stays null.
    std::vector<uint8_t> record(std::optional<std::string> site,
                                std::optional<std::string> note = std::nullopt) const {
        auto r = layout_.newRecord();
        if (site)
            layout_.setString(r.data(), 0, *site);
        if (note)
            layout_.setString(r.data(), 2, *note);
        return r;
    }

    std::optional<std::string> siteOf(TABSPageItemID id) const {
        auto r = layout_.newRecord();
        // Keeps a record that can't be read apart from one whose Site is null, which gives
        // nullopt.
        if (!records_->readRecord(id, r.data()))
            return "<missing>";
        return layout_.getString(r.data(), 0);
    }

    // Sites in the index's order.
    std::vector<std::optional<std::string>> sitesInOrder(const TABSBTreeIndex& index) const {
        std::vector<std::optional<std::string>> sites;
        for (auto p = index.first(); p.valid(); p = index.next(p))
            sites.push_back(siteOf(index.recordAt(p)));
        return sites;
    }

    TemporaryPageStore& store() { return store_; }
    const TABSRecordLayout& layout() const { return layout_; }
    TABSRecordManager& records() { return *records_; }
    TABSTableIndexes& table() { return *indexes_; }
    TABSTableCounters& counters() { return counters_; }

private:
    void open() {
        records_ = std::make_unique<TABSRecordManager>(store_, kTableId, layout_,
                                                       recordPageIndexRoot_, counters_);
        indexes_ = std::make_unique<TABSTableIndexes>(*records_);
    }

    // The store, layout and counters are declared before the objects built on them, so they are
    // destroyed after them.
    TemporaryPageStore store_;
    TABSRecordLayout layout_;
    TABSTableCounters counters_;
    int32_t recordPageIndexRoot_ = -1;
    int32_t nextObjectId_ = 100;
    std::unique_ptr<TABSRecordManager> records_;
    std::unique_ptr<TABSTableIndexes> indexes_;
};

} // namespace korvane::engine::test
