#pragma once

#include "bench/SiteStore.h"
#include "bench/SyncCounter.h"

#include <functional>
#include <memory>
#include <string>

namespace korvane::bench {

constexpr std::uint64_t kSeed = 20261214;
constexpr std::size_t kCommittedRows = 1000;
constexpr std::size_t kTableRows = 100000;
constexpr std::size_t kLookups = 10000;
// W5 is a fraction of a millisecond: each repetition takes the median of this many opens.
constexpr int kOpens = 21;

// The rows of W2-W5 (and the first of them, W1's).
const std::vector<SiteRow>& tableRows();

// What one store did in one workload: its seconds, what it produced (rows found, bytes read,
// the file's size in bytes) and the syncs it made.
struct Run {
    double seconds = 0;
    double value = 0;
    SyncCounts syncs;
};

// W1-W5 of one store, on files named by the caller. The same for every store, in this process
// or in another (a peer whose library cannot share one with the others).
class Workloads {
public:
    virtual ~Workloads() = default;
    // W1 on a new file: one durable commit per row.
    virtual Run insertEachCommitted(const std::string& path) = 0;
    // W2 on a new file, closed after; value is its size.
    virtual Run insertInOneTransaction(const std::string& path) = 0;
    // Keeps the file open for the lookups and scans until close().
    virtual void open(const std::string& path) = 0;
    virtual void close() = 0;
    // W3 on the open file; value is the sites found.
    virtual Run findSites() = 0;
    // W4 on the open file; value is the bytes read.
    virtual Run readAllInSiteOrder() = 0;
    // W5: the median of opening the file and reading its first site.
    virtual Run openAndReadFirstSite(const std::string& path) = 0;
};

// The workloads of a store of this process.
class LocalWorkloads : public Workloads {
public:
    using Opener = std::function<std::unique_ptr<SiteStore>(const std::string& path, bool create)>;
    explicit LocalWorkloads(Opener open) : open_(std::move(open)) {}

    Run insertEachCommitted(const std::string& path) override;
    Run insertInOneTransaction(const std::string& path) override;
    void open(const std::string& path) override { store_ = open_(path, false); }
    void close() override { store_.reset(); }
    Run findSites() override;
    Run readAllInSiteOrder() override;
    Run openAndReadFirstSite(const std::string& path) override;

private:
    Opener open_;
    std::unique_ptr<SiteStore> store_;
};

} // namespace korvane::bench
