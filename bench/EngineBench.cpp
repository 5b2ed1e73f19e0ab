// W1-W6: our engine beside three peers on the same rows in the same run: SQLite as it is
// usually set up, SQLite holding its file exclusively with our page cache's size (the same
// single-user promise as ours), and the enciphered SQLite likewise (a program of its own, see
// SqlcipherPeer.cpp). Every repetition times all four, so that the ratios hold on a busy
// machine; run with --benchmark_repetitions to get medians.
#include "bench/BenchFolder.h"
#include "bench/ChildWorkloads.h"
#include "bench/EngineReads.h"
#include "bench/EngineSites.h"
#include "bench/SqliteSites.h"
#include "bench/StoreWorkloads.h"
#include "engine/storage/DatabaseFile.h"
#include "engine/storage/PageCache.h"
#include "engine/storage/StorageSession.h"
#include "platform/os/Collation.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <span>
#include <unistd.h>

namespace korvane::bench {
namespace {

constexpr const char* kPassword = "Correct horse 42";

// Made at the first call and, being a static, removed when the program exits normally. The
// benchmarks hold their stores as locals, so these are gone before the folder is.
BenchFolder& folder() {
    static BenchFolder folder;
    return folder;
}

// The four stores: the name of each one's figure, the short name of its ratio and syncs, the
// ending of its files.
struct Contender {
    const char* name;
    const char* shortName;
    const char* fileEnding;
    std::unique_ptr<Workloads> workloads;
    std::string file(const std::string& stem) const { return folder().file(stem + fileEnding); }
    std::string freshFile(const std::string& stem) const {
        return folder().freshFile(stem + fileEnding);
    }
};

std::vector<Contender>& contenders() {
    static std::vector<Contender> all = [] {
        const int cachePages = static_cast<int>(engine::PageCache::defaultCapacity());
        SqliteSettings exclusive;
        exclusive.exclusive = true;
        exclusive.cachePages = cachePages;
        auto local = [](auto open) { return std::make_unique<LocalWorkloads>(open); };
        std::vector<Contender> made;
        made.push_back({"engine", "engine", ".abs", local([](const std::string& path, bool create) {
                            return std::make_unique<EngineSites>(path, kPassword, create);
                        })});
        made.push_back({"sqlite", "sqlite", ".db", local([](const std::string& path, bool create) {
                            return std::make_unique<SqliteSites>(path, create);
                        })});
        made.push_back({"sqlite_exclusive", "exclusive", "-exclusive.db",
                        local([exclusive](const std::string& path, bool create) {
                            return std::make_unique<SqliteSites>(path, create, exclusive);
                        })});
        made.push_back({"sqlcipher", "sqlcipher", "-cipher.db",
                        std::make_unique<ChildWorkloads>(besideThisProgram("sqlcipher_peer"),
                                                         std::vector{std::to_string(cachePages)})});
        return made;
    }();
    return all;
}

// Each store's time of one operation in unit (engine=, sqlite=, sqlite_exclusive=,
// sqlcipher=) and the engine's ratio to each peer (ratio= to SQLite as usually set up,
// ratio_exclusive=, ratio_sqlcipher=).
void report(benchmark::State& state, const std::vector<Run>& runs, double operations, double unit) {
    state.SetIterationTime(runs[0].seconds);
    for (size_t i = 0; i < runs.size(); ++i) {
        const Contender& contender = contenders()[i];
        state.counters[contender.name] = runs[i].seconds / operations / unit;
        if (i > 0)
            state.counters[i == 1 ? std::string("ratio")
                                  : std::string("ratio_") + contender.shortName] =
                runs[0].seconds / runs[i].seconds;
    }
}

// Every store's run of one workload, in turn.
template <typename Fn> std::vector<Run> eachStore(Fn&& fn) {
    std::vector<Run> runs;
    for (Contender& contender : contenders())
        runs.push_back(fn(contender));
    return runs;
}

// W2 leaves the 100k files for W3-W5; filtered runs build them here.
void ensureTableFiles() {
    for (Contender& contender : contenders())
        if (!fileExists(contender.file("Sites")))
            contender.workloads->insertInOneTransaction(contender.freshFile("Sites"));
}

// A workload on every store's 100k file, kept open across the repetitions. The stores must
// agree on what they read, and give expected when it is known.
void onOpenFiles(benchmark::State& state, Run (Workloads::*workload)(), double operations,
                 double unit, std::optional<double> expected = std::nullopt) {
    ensureTableFiles();
    for (Contender& contender : contenders())
        contender.workloads->open(contender.file("Sites"));
    for (auto _ : state) {
        resetEngineReads();
        std::vector<Run> runs =
            eachStore([&](Contender& c) { return (c.workloads.get()->*workload)(); });
        for (const Run& run : runs)
            if (run.value != expected.value_or(runs[0].value))
                state.SkipWithError("the stores read different rows");
        report(state, runs, operations, unit);
    }
    for (Contender& contender : contenders())
        contender.workloads->close();
}

constexpr double kMicroseconds = 1e-6;
constexpr double kMilliseconds = 1e-3;

void W1_insert_each_committed_us_per_row(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<Run> runs = eachStore([](Contender& c) {
            return c.workloads->insertEachCommitted(c.freshFile("Committed"));
        });
        report(state, runs, kCommittedRows, kMicroseconds);
        // Per commit: every sync, and the folder syncs among them.
        for (size_t i = 0; i < runs.size(); ++i) {
            const std::string suffix = contenders()[i].shortName;
            state.counters["syncs_" + suffix] =
                static_cast<double>(runs[i].syncs.syncs) / kCommittedRows;
            state.counters["folder_syncs_" + suffix] =
                static_cast<double>(runs[i].syncs.folderSyncs) / kCommittedRows;
        }
    }
}

// The floor of W2 in this file's format: every used page of the file W2 made, plain in memory
// (read before the clock starts), made into its disk image (checksum, cipher) and written
// once to a new file, a batch of pages at a time, then synced.
double secondsToWriteEachPageOnce(const std::string& made, const std::string& copy) {
    engine::TABSDatabaseFile file;
    engine::OpenDatabaseRequest request;
    request.fileName = made;
    request.password = SecretString(kPassword);
    request.readOnly = true;
    file.Open(request);
    std::vector<std::unique_ptr<engine::Page>> pages;
    {
        engine::StorageSession session(file.pageManager());
        const int32_t last = file.pageManager().header().lastUsedPageNo;
        for (int32_t pageNo = 0; pageNo <= last; ++pageNo)
            pages.push_back(std::make_unique<engine::Page>(
                *session.getPage(pageNo, engine::PageType::Unknown)));
    }
    std::vector<engine::Page*> plain;
    plain.reserve(pages.size());
    for (const auto& page : pages)
        plain.push_back(page.get());
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("Cannot make " + copy);
    const double seconds = secondsOf([&] {
        // A batch of images at a time in one buffer, one write each, as a commit makes them.
        constexpr size_t kBatch = 64;
        std::vector<uint8_t> images;
        off_t at = 0;
        for (size_t first = 0; first < plain.size(); first += kBatch) {
            const std::span<engine::Page* const> batch(plain.data() + first,
                                                       std::min(kBatch, plain.size() - first));
            file.pageManager().codec().toDisk(batch, images);
            const auto bytes = static_cast<ssize_t>(images.size());
            if (::pwrite(fd, images.data(), images.size(), at) != bytes)
                throw std::runtime_error("Cannot write " + copy);
            at += bytes;
        }
        ::fdatasync(fd);
    });
    ::close(fd);
    return seconds;
}

void W2_insert_100k_in_one_transaction_ms(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<Run> runs = eachStore(
            [](Contender& c) { return c.workloads->insertInOneTransaction(c.freshFile("Sites")); });
        report(state, runs, 1, kMilliseconds);
        // Beside the format's floor: the pages it made, each written once.
        const double floor = secondsToWriteEachPageOnce(contenders()[0].file("Sites"),
                                                        folder().freshFile("Floor.abs"));
        state.counters["floor"] = floor / kMilliseconds;
        state.counters["ratio_floor"] = runs[0].seconds / floor;
        // W6: the size of the files this leaves.
        state.counters["engine_MB"] = runs[0].value / 1e6;
        state.counters["sqlite_MB"] = runs[1].value / 1e6;
        state.counters["sqlcipher_MB"] = runs[3].value / 1e6;
    }
}

void W3_find_site_us_per_lookup(benchmark::State& state) {
    onOpenFiles(state, &Workloads::findSites, kLookups, kMicroseconds, kLookups);
    // Per lookup, in the last repetition: what the engine read (only it calls those).
    const EngineReads reads = engineReads();
    state.counters["pages_per_lookup"] = static_cast<double>(reads.pages) / kLookups;
    state.counters["deciphered_per_lookup"] = static_cast<double>(reads.deciphered) / kLookups;
    state.counters["records_per_lookup"] = static_cast<double>(reads.records) / kLookups;
}

void W4_all_sites_in_site_order_ms(benchmark::State& state) {
    onOpenFiles(state, &Workloads::readAllInSiteOrder, 1, kMilliseconds);
}

void W5_open_and_read_first_site_ms(benchmark::State& state) {
    ensureTableFiles();
    for (auto _ : state) {
        std::vector<Run> runs = eachStore(
            [](Contender& c) { return c.workloads->openAndReadFirstSite(c.file("Sites")); });
        report(state, runs, 1, kMilliseconds);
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
