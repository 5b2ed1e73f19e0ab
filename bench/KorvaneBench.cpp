// Korvane with 10,000 sites: logging in until the list is shown, typing a three-letter prefix
// in the find box, switching to a category tab of about 500 sites; each beside the time to
// read and decrypt every page of the file (the floor), and the peak memory of the process.
#include "bench/BenchFolder.h"
#include "bench/KorvaneVault.h"
#include "bench/Workload.h"
#include "engine/storage/DatabaseFile.h"
#include "engine/storage/StorageSession.h"
#include "korvane/CatTab.h"
#include "korvane/Main.h"
#include "korvane/data/DataModules.h"
#include "platform/os/Collation.h"
#include "platform/ui/Application.h"

#include <QTabWidget>
#include <QTest>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane::bench {

BenchFolder& folder() {
    static BenchFolder folder;
    return folder;
}

namespace {

constexpr std::uint64_t kSeed = 20261214;
constexpr const char* kPassword = "Correct horse 42";
constexpr std::size_t kSites = 10000;

const std::vector<SiteRow>& sites() {
    static const std::vector<SiteRow> rows = makeSites(kSites, kSeed);
    return rows;
}

// Data.abs in the program folder as Korvane makes it (created, then encrypted by a password
// change), with the sites and a category for every code "01" to "20".
void makeDatabase() {
    TDataModules modules;
    makeKorvaneVault(modules, folder().file("Data.abs"), kPassword, sites());
    modules.DataMod.Close();
}

// Every used page of the file read and decrypted through the page manager, cold.
double floorSeconds() {
    return secondsOf([] {
        engine::TABSDatabaseFile file;
        engine::OpenDatabaseRequest request;
        request.fileName = folder().file("Data.abs");
        request.password = kPassword;
        request.readOnly = true;
        file.Open(request);
        engine::StorageSession session(file.pageManager());
        const int32_t last = file.pageManager().header().lastUsedPageNo;
        for (int32_t pageNo = 0; pageNo <= last; ++pageNo)
            benchmark::DoNotOptimize(session.getPage(pageNo, engine::PageType::Unknown));
        file.Close();
    });
}

// The tab of the category "05": about 1 in 21 of the sites.
int categoryTab(TMainFrm& window) {
    for (int i = 0; i < window.SitePageControl->count(); ++i)
        if (CaptionLabel(window.SitePageControl->tabText(i)) == "Category 5")
            return i;
    return -1;
}

void Korvane_10k_sites_ms(benchmark::State& state) {
    const QString prefix = QString::fromStdString(sites()[kSites / 2].Site.substr(0, 3));
    for (auto _ : state) {
        TDataModules modules;
        TMainFrm window(QString::fromStdString(folder().file("")), modules);
        window.show();
        QCoreApplication::processEvents();

        window.LoginEd->setText(kPassword);
        // In every repetition, next to the login: the machine's speed drifts.
        const double floor = floorSeconds();
        double login = secondsOf([&] {
            QTest::keyClick(window.LoginEd, Qt::Key_Return);
            QCoreApplication::processEvents();
        });
        if (!modules.DataMod.Connected() || window.SiteDBGrid->model().rowCount() != kSites)
            state.SkipWithError("the login did not show the sites");

        window.FindEd->setFocus();
        double find = secondsOf([&] {
            QTest::keyClicks(window.FindEd, prefix);
            QCoreApplication::processEvents();
        });

        int tab = categoryTab(window);
        if (tab < 0)
            state.SkipWithError("no tab for the category");
        double switchTab = secondsOf([&] {
            window.SitePageControl->setCurrentIndex(tab);
            QCoreApplication::processEvents();
        });
        const int tabRows = window.SiteDBGrid->model().rowCount();

        state.SetIterationTime(login);
        state.counters["login_ms"] = login * 1e3;
        state.counters["floor_ms"] = floor * 1e3;
        state.counters["login_floor"] = login / floor;
        state.counters["find_ms"] = find * 1e3;
        state.counters["tab_ms"] = switchTab * 1e3;
        state.counters["tab_floor"] = switchTab / floor;
        state.counters["tab_rows"] = tabRows;
        modules.DataMod.Close();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

} // namespace
} // namespace korvane::bench

int main(int argc, char** argv) {
    korvane::setCollationLocale("en_US");
    // The database is made in a child process, so that the peak memory measured here is
    // Korvane's alone; the folder is the parent's, made first.
    korvane::bench::folder();
    pid_t child = fork();
    if (child == 0) {
        korvane::bench::makeDatabase();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 1;

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    korvane::ui::TApplication app(argc, argv);
    benchmark::RegisterBenchmark("Korvane_10k_sites_ms", korvane::bench::Korvane_10k_sites_ms)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
