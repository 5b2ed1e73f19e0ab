/*
 * Times the workloads on stores made by the opener passed to LocalWorkloads. The insert and open
 * workloads each make their own store from a path, while the lookups and the scan use the one held
 * by open(), which must therefore come first.
 */
#include "bench/StoreWorkloads.h"

#include "bench/BenchFolder.h"
#include "bench/Workload.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

namespace korvane::bench {
namespace {

// fn timed, with the syncs it made.
template <typename Fn> Run timed(Fn&& fn) {
    Run run;
    // Reset right before fn, so the syncs of opening the store beforehand are left out.
    resetSyncCounts();
    run.seconds = secondsOf([&] { run.value = static_cast<double>(fn()); });
    run.syncs = syncCounts();
    return run;
}

} // namespace

const std::vector<SiteRow>& tableRows() {
    static const std::vector<SiteRow> rows = makeSites(kTableRows, kSeed);
    return rows;
}

Run LocalWorkloads::insertEachCommitted(const std::string& path) {
    static const std::vector<SiteRow> rows(tableRows().begin(),
                                           tableRows().begin() + kCommittedRows);
    std::unique_ptr<SiteStore> store = open_(path, true);
    return timed([&] {
        store->insertEachCommitted(rows);
        return rows.size();
    });
}

Run LocalWorkloads::insertInOneTransaction(const std::string& path) {
    Run run;
    {
        // The inner scope destroys the store, and so closes its file, before the size is taken.
        std::unique_ptr<SiteStore> store = open_(path, true);
        run = timed([&] {
            store->insertInOneTransaction(tableRows());
            return 0;
        });
    }
    run.value = static_cast<double>(fileSize(path));
    return run;
}

Run LocalWorkloads::findSites() {
    static const std::vector<std::string> sites = pickSites(tableRows(), kLookups, kSeed + 3);
    return timed([&] { return store_->findSites(sites); });
}

Run LocalWorkloads::readAllInSiteOrder() {
    return timed([&] { return store_->readAllInSiteOrder(); });
}

Run LocalWorkloads::openAndReadFirstSite(const std::string& path) {
    std::vector<double> seconds;
    for (int i = 0; i < kOpens; ++i) {
        // Declared outside the timed function, so that closing the store is not timed.
        std::unique_ptr<SiteStore> store;
        seconds.push_back(secondsOf([&] {
            store = open_(path, false);
            benchmark::DoNotOptimize(store->firstSite());
        }));
    }
    // Of 21 times, index 10 receives the eleventh smallest, the median; the rest need no sorting.
    std::nth_element(seconds.begin(), seconds.begin() + kOpens / 2, seconds.end());
    Run run;
    run.seconds = seconds[kOpens / 2];
    return run;
}

} // namespace korvane::bench
