// Migrava converting a legacy file of 10,000 sites, beside its floor: reading every legacy
// row as text and writing the rows to a new file in one transaction per table, as the
// conversion must at least do.
#include "bench/BenchFolder.h"
#include "bench/LegacySites.h"
#include "bench/SyncCounter.h"
#include "bench/Workload.h"
#include "legacy/tables/ContainerFiles.h"
#include "legacy/tables/TLegacyDatabase.h"
#include "legacy/tables/TLegacyTable.h"
#include "migrava/Data.h"
#include "migrava/EngineDatabase.h"
#include "platform/os/Collation.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

using Rows = std::vector<std::vector<std::string>>;

// Every row of the legacy sites and categories as text, in the order the conversion reads them.
std::pair<Rows, Rows> readLegacyRows(const std::string& path) {
    legacy::TLegacyDatabase database(std::make_shared<legacy::SingleFileContainerStore>());
    database.SetDatabaseName("FloorRead");
    database.SetDatabaseFileName(path);
    database.SetPassword(kPassword);
    auto read = [](const char* name, const char* key) {
        legacy::TLegacyTable table;
        table.SetDatabaseName("FloorRead");
        table.SetTableName(name);
        table.SetAutoIndexes(false);
        table.SetCacheEnabled(true);
        table.SetIndexFieldNames(key);
        table.Open();
        Rows rows;
        for (table.First(); !table.Eof(); table.Next()) {
            std::vector<std::string> row;
            row.reserve(static_cast<size_t>(table.FieldCount()));
            for (int i = 0; i < table.FieldCount(); ++i)
                row.push_back(table.Fields(i).AsString());
            rows.push_back(std::move(row));
        }
        table.Close();
        return rows;
    };
    std::pair<Rows, Rows> rows{read("Passwords", "Site"), read("Categories", "Code")};
    database.Close();
    return rows;
}

// Seconds to write the rows into a new file made as the conversion makes it, one transaction
// per table; making the file and its tables is not timed.
double secondsToWriteInOneTransaction(const std::string& path, const std::pair<Rows, Rows>& rows) {
    migrava::TEngineDatabase database;
    database.SetFileName(path);
    database.SetPassword(kPassword);
    database.CreateDatabase();
    database.Open();
    migrava::TCurrentTable& sites = database.PasswordTbl();
    migrava::TCurrentTable& categories = database.CategoryTbl();
    sites.CreateTable();
    sites.AddIndex("Site_ndx", "Site", true);
    categories.CreateTable();
    categories.AddIndex("Code_ndx", "Code", true);
    double seconds = secondsOf([&] {
        for (auto [table, tableRows] :
             {std::pair{&sites, &rows.first}, std::pair{&categories, &rows.second}}) {
            table->Open();
            database.StartTransaction();
            for (const auto& row : *tableRows) {
                table->Insert();
                for (std::size_t i = 0; i < row.size(); ++i)
                    table->SetFieldAsString(static_cast<int>(i), row[i]);
                table->Post();
            }
            database.Commit();
            table->Close();
        }
    });
    database.Close();
    return seconds;
}

void Migrava_convert_10k_sites_s(benchmark::State& state) {
    const std::string& source = legacyFile();
    int run = 0;
    for (auto _ : state) {
        // A fresh folder: the conversion writes Data.abs beside the legacy file.
        std::filesystem::path work = folder().file("run" + std::to_string(++run));
        std::filesystem::create_directories(work);
        std::filesystem::copy_file(source, work / "Data.edb");

        std::pair<Rows, Rows> rows;
        const double readSeconds =
            secondsOf([&] { rows = readLegacyRows((work / "Data.edb").string()); });
        const double writeSeconds =
            secondsToWriteInOneTransaction((work / "Floor.abs").string(), rows);

        migrava::TDataMod conversion(std::make_unique<migrava::TEngineDatabase>());
        conversion.SetDatabaseName((work / "Data.edb").string());
        conversion.SetPassword(kPassword);
        resetSyncCounts();
        double seconds = secondsOf([&] { conversion.Convert(); });
        SyncCounts counts = syncCounts();
        if (conversion.State() != migrava::dmsNormal)
            state.SkipWithError("the conversion failed");
        state.SetIterationTime(seconds);
        const double floor = readSeconds + writeSeconds;
        state.counters["migrava_s"] = seconds;
        // A durable commit syncs its journal once as written.
        state.counters["commits"] = static_cast<double>(counts.journalSyncs);
        state.counters["syncs"] = static_cast<double>(counts.syncs);
        state.counters["read_s"] = readSeconds;
        state.counters["write_s"] = writeSeconds;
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
