#pragma once

#include "engine/api/ABSQuery.h"
#include "platform/db/FieldDefs.h"
#include "platform/db/MemDataSet.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvane {

// Rows of sites with the definitions of their columns: rows picked from a query's result,
// made into dataset values only when a dataset reads them.
struct TSiteRows {
    std::vector<db::TFieldDef> Defs;
    engine::TABSQuery::SharedRows Rows;
};

// Every visible row of an open query, in its FieldDefs' order.
TSiteRows SiteRowsOf(engine::TABSQuery& query);

// The sites of one category as its tab lists them: read-only, fetched again on every open
// and refresh.
class TCategorySites : public db::TMemDataSet {
public:
    TCategorySites() { SetReadOnly(true); }
    ~TCategorySites() override;

    std::function<TSiteRows()> Fetch;

protected:
    void cursorOpen() override;
    void cursorRefresh() override;

private:
    void storeRows(TSiteRows sites);
};

// The sites of every category, grouped from one read of the all-sites rows, so that the
// category tabs refreshed together do not each query the whole file.
class TSitesByCategory {
public:
    // While a Scope lives, the sites of the open, Site-ordered allSites are at hand.
    class Scope {
    public:
        Scope(TSitesByCategory& sites, engine::TABSQuery& allSites);
        ~Scope() { sites_.clear(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        TSitesByCategory& sites_;
    };

    bool Ready() const { return ready_; }
    // The sites whose Category is Code, in the order of the all-sites rows.
    TSiteRows RowsOf(const std::string& Code) const;

private:
    void clear();

    bool ready_ = false;
    TSiteRows all_;
    // A tab's sites by its category code; a login groups every site, so lookups are hashed.
    std::unordered_map<std::string, std::vector<size_t>> groups_;
};

} // namespace korvane
