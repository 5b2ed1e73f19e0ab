// W1-W6: our engine beside SQLite on the same rows in the same run. Every repetition times
// both, so that the ratio engine / SQLite holds on a busy machine; run with
// --benchmark_repetitions to get medians.
#include "bench/BenchFolder.h"
#include "bench/EngineSites.h"
#include "bench/SqliteSites.h"
#include "bench/Workload.h"
#include "platform/os/Collation.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>

namespace korvane::bench {
namespace {

// Rows built from one seed are the same for both stores. W3 adds 3 to it, so that its choice of
// sites has a seed of its own.
constexpr std::uint64_t kSeed = 20261214;
constexpr const char* kPassword = "Correct horse 42";
// W1 copies this many rows from the front of tableRows(), so it must not exceed kTableRows.
constexpr std::size_t kCommittedRows = 1000;
constexpr std::size_t kTableRows = 100000;
constexpr std::size_t kLookups = 10000;
// W5 is a fraction of a millisecond: each repetition takes the median of this many opens.
constexpr int kOpens = 21;

// Made at the first call and, being a static, removed when the program exits normally. The
// benchmarks hold their stores as locals, so these are gone before the folder is.
BenchFolder& folder() {
    static BenchFolder folder;
    return folder;
}

const std::vector<SiteRow>& tableRows() {
    static const std::vector<SiteRow> rows = makeSites(kTableRows, kSeed);
    return rows;
}

std::string engineFile() {
    return folder().file("Sites.abs");
}
std::string sqliteFile() {
    return folder().file("Sites.db");
}

std::unique_ptr<SiteStore> openEngine(const std::string& path, bool create) {
    return std::make_unique<EngineSites>(path, kPassword, create);
}
std::unique_ptr<SiteStore> openSqlite(const std::string& path, bool create) {
    return std::make_unique<SqliteSites>(path, create);
}

// W2 leaves the 100k files for W3-W5; filtered runs build them here.
void ensureTableFiles() {
    // Both files must be there: if one is missing, both are made again from the same rows.
    if (fileExists(engineFile()) && fileExists(sqliteFile()))
        return;
    // The store is a temporary that dies at the end of the statement, which closes the file before
    // W3 to W5 open it again.
    openEngine(folder().freshFile("Sites.abs"), true)->insertInOneTransaction(tableRows());
    openSqlite(folder().freshFile("Sites.db"), true)->insertInOneTransaction(tableRows());
}

// The figures of one repetition: the time of one operation in each store, in unit.
void report(benchmark::State& state, double engineSeconds, double sqliteSeconds, double operations,
            double unit) {
    // The library's own time column gets the engine's time alone; SQLite's shows only in the
    // counters.
    state.SetIterationTime(engineSeconds);
    // With 0.05 seconds for 1000 operations and a unit of 1e-6, the counter reads 50. The ratio
    // needs no such scaling, since count and unit cancel out; below 1 the engine was the faster.
    state.counters["engine"] = engineSeconds / operations / unit;
    state.counters["sqlite"] = sqliteSeconds / operations / unit;
    state.counters["ratio"] = engineSeconds / sqliteSeconds;
}

constexpr double kMicroseconds = 1e-6;
constexpr double kMilliseconds = 1e-3;

void W1_insert_each_committed_us_per_row(benchmark::State& state) {
    const std::vector<SiteRow> rows(tableRows().begin(), tableRows().begin() + kCommittedRows);
    for (auto _ : state) {
        // Files are created and opened before the clock starts, and anew in each pass, so both
        // stores insert into an empty table and creation is not counted.
        auto engine = openEngine(folder().freshFile("Committed.abs"), true);
        auto sqlite = openSqlite(folder().freshFile("Committed.db"), true);
        double engineSeconds = secondsOf([&] { engine->insertEachCommitted(rows); });
        double sqliteSeconds = secondsOf([&] { sqlite->insertEachCommitted(rows); });
        report(state, engineSeconds, sqliteSeconds, kCommittedRows, kMicroseconds);
    }
}

void W2_insert_100k_in_one_transaction_ms(benchmark::State& state) {
    for (auto _ : state) {
        double engineSeconds = 0, sqliteSeconds = 0;
        {
            // The block closes the engine before SQLite is timed and before the file sizes are
            // read; closing falls outside the measured time.
            auto engine = openEngine(folder().freshFile("Sites.abs"), true);
            engineSeconds = secondsOf([&] { engine->insertInOneTransaction(tableRows()); });
        }
        {
            auto sqlite = openSqlite(folder().freshFile("Sites.db"), true);
            sqliteSeconds = secondsOf([&] { sqlite->insertInOneTransaction(tableRows()); });
        }
        report(state, engineSeconds, sqliteSeconds, 1, kMilliseconds);
        // W6: the size of the files this leaves.
        state.counters["engine_MB"] = static_cast<double>(fileSize(engineFile())) / 1e6;
        state.counters["sqlite_MB"] = static_cast<double>(fileSize(sqliteFile())) / 1e6;
    }
}

void W3_find_site_us_per_lookup(benchmark::State& state) {
    ensureTableFiles();
    const std::vector<std::string> sites = pickSites(tableRows(), kLookups, kSeed + 3);
    auto engine = openEngine(engineFile(), false);
    auto sqlite = openSqlite(sqliteFile(), false);
    for (auto _ : state) {
        std::size_t engineFound = 0, sqliteFound = 0;
        double engineSeconds = secondsOf([&] { engineFound = engine->findSites(sites); });
        double sqliteSeconds = secondsOf([&] { sqliteFound = sqlite->findSites(sites); });
        // The sites come from the table itself, so a lower count would mean a time measured over
        // less work.
        if (engineFound != kLookups || sqliteFound != kLookups)
            state.SkipWithError("a lookup missed an existing site");
        report(state, engineSeconds, sqliteSeconds, kLookups, kMicroseconds);
    }
}

void W4_all_sites_in_site_order_ms(benchmark::State& state) {
    ensureTableFiles();
    auto engine = openEngine(engineFile(), false);
    auto sqlite = openSqlite(sqliteFile(), false);
    for (auto _ : state) {
        std::size_t engineBytes = 0, sqliteBytes = 0;
        double engineSeconds = secondsOf([&] { engineBytes = engine->readAllInSiteOrder(); });
        double sqliteSeconds = secondsOf([&] { sqliteBytes = sqlite->readAllInSiteOrder(); });
        // The totals compare the amount of text read, not the order of the rows.
        if (engineBytes != sqliteBytes)
            state.SkipWithError("the two stores read different rows");
        report(state, engineSeconds, sqliteSeconds, 1, kMilliseconds);
    }
}

// The median time of opening the file and reading its first site.
double medianOpenSeconds(const std::function<std::unique_ptr<SiteStore>()>& open) {
    std::vector<double> seconds;
    for (int i = 0; i < kOpens; ++i) {
        // Declared outside the timed function, so that the store is destroyed after the clock has
        // stopped and closing is not counted.
        std::unique_ptr<SiteStore> store;
        seconds.push_back(secondsOf([&] {
            store = open();
            benchmark::DoNotOptimize(store->firstSite());
        }));
    }
    // Only the middle element has to land in its place: with 21 times that is index 10, with ten
    // on either side. An odd kOpens keeps the median a single measured value.
    std::nth_element(seconds.begin(), seconds.begin() + kOpens / 2, seconds.end());
    return seconds[kOpens / 2];
}

void W5_open_and_read_first_site_ms(benchmark::State& state) {
    ensureTableFiles();
    for (auto _ : state) {
        double engineSeconds = medianOpenSeconds([] { return openEngine(engineFile(), false); });
        double sqliteSeconds = medianOpenSeconds([] { return openSqlite(sqliteFile(), false); });
        report(state, engineSeconds, sqliteSeconds, 1, kMilliseconds);
    }
}

void registerAll() {
    // Benchmarks run in the order registered unless flags say otherwise, so W2 stands before W3 to
    // W5, which then reuse its files.
    const std::pair<const char*, void (*)(benchmark::State&)> workloads[] = {
        {"W1_insert_each_committed_us_per_row", W1_insert_each_committed_us_per_row},
        {"W2_insert_100k_in_one_transaction_ms", W2_insert_100k_in_one_transaction_ms},
        {"W3_find_site_us_per_lookup", W3_find_site_us_per_lookup},
        {"W4_all_sites_in_site_order_ms", W4_all_sites_in_site_order_ms},
        {"W5_open_and_read_first_site_ms", W5_open_and_read_first_site_ms},
    };
    // One pass per repetition gives each repetition its own pair of figures. Manual time makes the
    // library take what report sets instead of its own clock; the millisecond unit affects the
    // time column, not the counters.
    for (const auto& [name, run] : workloads)
        benchmark::RegisterBenchmark(name, run)->Iterations(1)->UseManualTime()->Unit(
            benchmark::kMillisecond);
}

} // namespace
} // namespace korvane::bench

int main(int argc, char** argv) {
    // Repeatable orders, as the tests pin them.
    korvane::setCollationLocale("en_US");
    korvane::bench::registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
