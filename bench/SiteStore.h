#pragma once

#include "bench/Workload.h"

#include <cstddef>
#include <string>
#include <vector>

namespace korvane::bench {

// The Passwords table in one database file, with the operations the workloads time. Each
// store is opened on its file and closes it when destroyed.
class SiteStore {
public:
    virtual ~SiteStore() = default;
    // One durable commit per row, inserted the way the program adds a site.
    virtual void insertEachCommitted(const std::vector<SiteRow>& rows) = 0;
    // All rows in one transaction.
    virtual void insertInOneTransaction(const std::vector<SiteRow>& rows) = 0;
    // Exact searches on Site; how many were found (their UserName read).
    virtual std::size_t findSites(const std::vector<std::string>& sites) = 0;
    // Every row in Site order with every column read; the bytes read.
    virtual std::size_t readAllInSiteOrder() = 0;
    // The first Site in Site order.
    virtual std::string firstSite() = 0;
};

} // namespace korvane::bench
