// Adding, editing and deleting one site in a vault of 10,000 sites through Korvane's data
// modules, as its site commands do once their dialog is closed (the refresh of the lists is
// not counted), beside the smallest durable change of the same file: one category's label
// edited and posted.
#include "bench/BenchFolder.h"
#include "bench/KorvaneVault.h"
#include "bench/Workload.h"
#include "korvane/data/DataModules.h"
#include "platform/os/Collation.h"

#include <benchmark/benchmark.h>

namespace korvane::bench {

BenchFolder& folder() {
    static BenchFolder folder;
    return folder;
}

namespace {

constexpr std::uint64_t kSeed = 20261214;
constexpr const char* kPassword = "Correct horse 42";
constexpr std::size_t kSites = 10000;

void makeVault(TDataModules& modules) {
    makeKorvaneVault(modules, folder().freshFile("Data.abs"), kPassword, makeSites(kSites, kSeed));
}

// The row of the editor, as the site commands post it.
void setSite(TPasswordMod& passwords, const std::string& site, const std::string& note) {
    passwords.SetSite(site);
    passwords.SetUserName("someone@example.org");
    passwords.SetPassword(SecretString("Tr0ub4dor&3"));
    passwords.SetNote(note);
    passwords.SetURL("https://example.org/login");
    passwords.SetCategory("05");
}

void SiteCommands_10k_sites(benchmark::State& state) {
    TDataModules modules;
    makeVault(modules);
    TPasswordMod& passwords = modules.PasswordMod;
    TCategoryTMod& categories = modules.CategoryTMod;
    double add = 0, edit = 0, remove = 0, commit = 0;
    int round = 0;
    for (auto _ : state) {
        // In the middle of the Site order, so that every change lands inside the index.
        const std::string site = "Mid bench site " + std::to_string(round++);
        const double added = secondsOf([&] {
            passwords.Open();
            passwords.Insert();
            setSite(passwords, site, "");
            passwords.Post();
            passwords.Close();
        });
        const double edited = secondsOf([&] {
            passwords.SetIndexFieldNames("Site");
            passwords.Open();
            if (!passwords.FindKey(site))
                state.SkipWithError("the added site is not found");
            passwords.Edit();
            setSite(passwords, site, "changed");
            passwords.Post();
            passwords.Close();
        });
        const double removed = secondsOf([&] {
            passwords.SetIndexFieldNames("Site");
            passwords.Open();
            if (!passwords.FindKey(site))
                state.SkipWithError("the edited site is not found");
            passwords.Delete();
            passwords.Close();
        });
        const double committed = secondsOf([&] {
            categories.Open();
            categories.Edit();
            categories.SetLabelTxt("Category 1 (" + std::to_string(round) + ")");
            categories.Post();
            categories.Close();
        });
        state.SetIterationTime(added + edited + removed);
        add += added;
        edit += edited;
        remove += removed;
        commit += committed;
    }
    const double rounds = static_cast<double>(state.iterations());
    state.counters["add_ms"] = add / rounds * 1e3;
    state.counters["edit_ms"] = edit / rounds * 1e3;
    state.counters["delete_ms"] = remove / rounds * 1e3;
    state.counters["commit_ms"] = commit / rounds * 1e3;
    state.counters["add_commit"] = add / commit;
    state.counters["edit_commit"] = edit / commit;
    state.counters["delete_commit"] = remove / commit;
    modules.DataMod.Close();
}

} // namespace
} // namespace korvane::bench

int main(int argc, char** argv) {
    korvane::setCollationLocale("en_US");
    benchmark::RegisterBenchmark("SiteCommands_10k_sites", korvane::bench::SiteCommands_10k_sites)
        ->Iterations(50)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
