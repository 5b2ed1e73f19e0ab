// Migrava converting a legacy file of 10,000 sites, beside the time of the durable commits
// it makes: each commit costs at least one single-page commit done the way the engine
// commits, so commits x that cost is the floor of the conversion.
#include "bench/BenchFolder.h"
#include "bench/LegacySites.h"
#include "bench/SyncCounter.h"
#include "bench/Workload.h"
#include "migrava/Data.h"
#include "migrava/EngineDatabase.h"
#include "platform/os/Collation.h"

#include <benchmark/benchmark.h>
#include <filesystem>

namespace korvane::bench {
namespace {

constexpr std::uint64_t kSeed = 20261214;
constexpr const char* kPassword = "Correct horse 42";
constexpr std::size_t kSites = 10000;

BenchFolder& folder() {
    static BenchFolder folder;
    return folder;
}

// The legacy file every repetition starts from, written once.
const std::string& legacyFile() {
    static const std::string path = [] {
        std::string file = folder().file("Source.edb");
        writeLegacySites(file, kPassword, makeSites(kSites, kSeed));
        return file;
    }();
    return path;
}

void Migrava_convert_10k_sites_s(benchmark::State& state) {
    const std::string source = legacyFile();
    const double commitSeconds = secondsOfOneDurableCommit(folder().file(""));
    int run = 0;
    for (auto _ : state) {
        // A fresh folder: the conversion upgrades the legacy file in place and writes
        // Data.abs beside it.
        std::filesystem::path work = folder().file("run" + std::to_string(++run));
        std::filesystem::create_directories(work);
        std::filesystem::copy_file(source, work / "Data.edb");
        migrava::TDataMod conversion(std::make_unique<migrava::TEngineDatabase>());
        conversion.SetDatabaseName((work / "Data.edb").string());
        conversion.SetPassword(kPassword);
        resetSyncCounts();
        double seconds = secondsOf([&] { conversion.Convert(); });
        SyncCounts counts = syncCounts();
        if (conversion.State() != migrava::dmsNormal)
            state.SkipWithError("the conversion failed");
        state.SetIterationTime(seconds);
        const double floor = static_cast<double>(counts.journalSyncs) * commitSeconds;
        state.counters["migrava_s"] = seconds;
        state.counters["commits"] = static_cast<double>(counts.journalSyncs);
        state.counters["syncs"] = static_cast<double>(counts.syncs);
        state.counters["commit_ms"] = commitSeconds * 1e3;
        state.counters["floor_s"] = floor;
        state.counters["ratio"] = seconds / floor;
        std::filesystem::remove_all(work);
    }
}

} // namespace
} // namespace korvane::bench

int main(int argc, char** argv) {
    korvane::setCollationLocale("en_US");
    benchmark::RegisterBenchmark("Migrava_convert_10k_sites_s",
                                 korvane::bench::Migrava_convert_10k_sites_s)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
