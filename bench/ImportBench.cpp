// 10,000 sites imported from a delimited text file through Korvane's import (the file read,
// its layout recognised, the plan made, the sites and their categories written in one
// transaction), beside the same sites written through the data modules in one transaction.
// The automatic backup before the import is not counted: it is the backups' own cost.
#include "bench/BenchFolder.h"
#include "bench/KorvaneVault.h"
#include "bench/Workload.h"
#include "korvane/data/DataModules.h"
#include "korvane/data/SiteImport.h"
#include "platform/os/Collation.h"
#include "platform/os/FileReplace.h"

#include <benchmark/benchmark.h>

namespace korvane::bench {

BenchFolder& folder() {
    static BenchFolder folder;
    return folder;
}

namespace {

constexpr std::uint64_t kSeed = 20270103;
constexpr const char* kPassword = "Correct horse 42";
constexpr std::size_t kSites = 10000;

std::string quoted(const std::string& value) {
    std::string text = "\"";
    for (char c : value)
        text += c == '"' ? std::string("\"\"") : std::string(1, c);
    return text + "\"";
}

// The sites as a password manager's CSV export writes them, each in the group that is
// labelled like its category (but in other letter case): every label is matched.
std::string csvOf(const std::vector<SiteRow>& sites) {
    std::string text = "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\"\r\n";
    for (const SiteRow& row : sites) {
        const int code = std::stoi(row.Category);
        const std::string group = code == 0 ? "" : "CATEGORY " + std::to_string(code);
        text += quoted(group) + "," + quoted(row.Site) + "," + quoted(row.UserName) + "," +
                quoted(row.Password) + "," + quoted(row.URL) + "," + quoted(row.Note) + "\r\n";
    }
    return text;
}

void Import_10k_sites(benchmark::State& state) {
    const std::vector<SiteRow> sites = makeSites(kSites, kSeed);
    const std::string file = folder().freshFile("export.csv");
    replaceFileWith(file, csvOf(sites));
    double write = 0, import = 0;
    for (auto _ : state) {
        {
            TDataModules modules;
            makeKorvaneVault(modules, folder().freshFile("Data.abs"), kPassword, {});
            write += secondsOf([&] { writeSitesInOneTransaction(modules, sites); });
            modules.DataMod.Close();
        }
        TDataModules modules;
        makeKorvaneVault(modules, folder().freshFile("Data.abs"), kPassword, {});
        std::optional<TImportResult> result;
        const double imported = secondsOf([&] {
            const std::string bytes = readWholeFile(file);
            const TImportLayout layout = recogniseLayout(bytes);
            const TImportPlan plan =
                planText(bytes, layout, guessEncoding(bytes), readVaultState(modules));
            result = runImport(modules, plan, {}, [] { return true; });
        });
        if (!result || result->Added != static_cast<int>(kSites))
            state.SkipWithError("not every site was imported");
        state.SetIterationTime(imported);
        import += imported;
        modules.DataMod.Close();
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["write_ms"] = write / rounds * 1e3;
    state.counters["import_ms"] = import / rounds * 1e3;
    state.counters["import_write"] = import / write;
}

} // namespace
} // namespace korvane::bench

int main(int argc, char** argv) {
    korvane::setCollationLocale("en_US");
    benchmark::RegisterBenchmark("Import_10k_sites", korvane::bench::Import_10k_sites)
        ->Iterations(5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
