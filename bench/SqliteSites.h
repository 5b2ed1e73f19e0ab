#pragma once

#include "bench/SiteStore.h"

#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace korvane::bench {

// How a peer keeps its file.
struct SqliteSettings {
    // The file locked from the first statement to the close, as our engine holds a vault
    // single-user: no lock, stat or header read per statement, and the journal kept across
    // commits, its header zeroed and synced (as durable as deleting it).
    bool exclusive = false;
    // Pages of the page cache; 0 keeps the library's default.
    int cachePages = 0;
    // A raw AES-128 key in hex: the file enciphered (AES-128-CBC, no key derivation, no
    // HMAC, 4096-byte pages). Only a build against the enciphering library takes it.
    std::string rawKey;
};

// The same table in SQLite for comparison: the same columns, Site the primary key, 4096-byte
// pages, a rollback journal deleted at commit (or kept, exclusive), synchronous=FULL.
class SqliteSites : public SiteStore {
public:
    SqliteSites(const std::string& path, bool create, const SqliteSettings& settings = {});
    ~SqliteSites() override;
    SqliteSites(const SqliteSites&) = delete;
    SqliteSites& operator=(const SqliteSites&) = delete;

    void insertEachCommitted(const std::vector<SiteRow>& rows) override;
    void insertInOneTransaction(const std::vector<SiteRow>& rows) override;
    std::size_t findSites(const std::vector<std::string>& sites) override;
    std::size_t readAllInSiteOrder() override;
    std::string firstSite() override;

private:
    void encipher(const std::string& rawKey);
    void run(const char* sql);
    sqlite3_stmt* prepare(const char* sql);
    void insert(sqlite3_stmt* statement, const SiteRow& row);

    sqlite3* db_ = nullptr;
};

} // namespace korvane::bench
