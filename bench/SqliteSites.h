#pragma once

#include "bench/SiteStore.h"

#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace korvane::bench {

// The same table in SQLite for comparison: the same columns, Site the primary key, 4096-byte
// pages, a rollback journal deleted at commit, synchronous=FULL.
class SqliteSites : public SiteStore {
public:
    SqliteSites(const std::string& path, bool create);
    ~SqliteSites() override;
    SqliteSites(const SqliteSites&) = delete;
    SqliteSites& operator=(const SqliteSites&) = delete;

    void insertEachCommitted(const std::vector<SiteRow>& rows) override;
    void insertInOneTransaction(const std::vector<SiteRow>& rows) override;
    std::size_t findSites(const std::vector<std::string>& sites) override;
    std::size_t readAllInSiteOrder() override;
    std::string firstSite() override;

private:
    void run(const char* sql);
    sqlite3_stmt* prepare(const char* sql);
    void insert(sqlite3_stmt* statement, const SiteRow& row);

    sqlite3* db_ = nullptr;
};

} // namespace korvane::bench
