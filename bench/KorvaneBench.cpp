// Korvane with 10,000 sites: logging in until the list is shown (the day's first login, which
// copies the vault first, and a later one), typing a three-letter prefix in the find box,
// switching to a category tab of about 500 sites; each beside the time to read and decrypt
// every page of the file (the floor), and the peak memory of the process.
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
#include <chrono>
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

// What is typed in the find box: the first three letters of a site in the middle of the list.
// Taken by the child that makes the vault, so the sites are not held here.
QString& findPrefix() {
    static QString prefix;
    return prefix;
}

// Data.abs in the program folder as Korvane makes it (created, then encrypted by a password
// change), with the sites and a category for every code "01" to "20". Gives the find prefix.
std::string makeDatabase() {
    const std::vector<SiteRow> sites = makeSites(kSites, kSeed);
    TDataModules modules;
    makeKorvaneVault(modules, folder().file("Data.abs"), kPassword, sites);
    modules.DataMod.Close();
    return sites[kSites / 2].Site.substr(0, 3);
}

// Every used page of the file read and decrypted through the page manager, cold.
double floorSeconds() {
    return secondsOf([] {
        engine::TABSDatabaseFile file;
        engine::OpenDatabaseRequest request;
        request.fileName = folder().file("Data.abs");
        request.password = SecretString(kPassword);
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

// Seconds from Return in the login box until the site list is drawn. A later login of the day
// handles every event it leaves (as the benchmark always did). The day's first login handles
// only the events already posted (the layout and the painting): the check of the day's copy,
// which that login leaves on a timer to run once the list is shown, is not counted.
double loginSeconds(TMainFrm& window, benchmark::State& state, bool firstOfDay) {
    window.LoginEd->setText(kPassword);
    const double seconds = secondsOf([&] {
        QTest::keyClick(window.LoginEd, Qt::Key_Return);
        if (firstOfDay) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        } else
            QCoreApplication::processEvents();
    });
    if (!window.SiteDBGrid->isVisible() || window.SiteDBGrid->model().rowCount() != kSites)
        state.SkipWithError("the login did not show the sites");
    return seconds;
}

// Every repetition is a day of its own: its first login copies the vault among the automatic
// backups before the list shows; the logins after it on the same day do not.
std::chrono::system_clock::time_point dayOfRepetition() {
    static const auto first = std::chrono::system_clock::now();
    static int repetitions = 0;
    return first + std::chrono::hours(24) * repetitions++;
}

void Korvane_10k_sites_ms(benchmark::State& state) {
    const QString& prefix = findPrefix();
    for (auto _ : state) {
        const auto day = dayOfRepetition();
        double firstLogin = 0;
        {
            TDataModules modules;
            TMainFrm window(QString::fromStdString(folder().file("")), modules);
            window.setBackupClock([day] { return day; });
            window.show();
            QCoreApplication::processEvents();
            firstLogin = loginSeconds(window, state, true);
            // The copy's check, once the list is shown.
            QCoreApplication::processEvents();
            modules.DataMod.Close();
        }

        TDataModules modules;
        TMainFrm window(QString::fromStdString(folder().file("")), modules);
        window.setBackupClock([day] { return day; });
        window.show();
        QCoreApplication::processEvents();
        // In every repetition, next to the login: the machine's speed drifts.
        const double floor = floorSeconds();
        const double login = loginSeconds(window, state, false);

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
        state.counters["first_login_ms"] = firstLogin * 1e3;
        state.counters["first_login_floor"] = firstLogin / floor;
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
    // Korvane's alone (the generated sites too stay there); the folder is the parent's, made
    // first.
    korvane::bench::folder();
    int prefixPipe[2];
    if (pipe(prefixPipe) != 0)
        return 1;
    pid_t child = fork();
    if (child == 0) {
        const std::string prefix = korvane::bench::makeDatabase();
        const bool told = write(prefixPipe[1], prefix.data(), prefix.size()) ==
                          static_cast<ssize_t>(prefix.size());
        _exit(told ? 0 : 1);
    }
    close(prefixPipe[1]);
    char prefix[16];
    const ssize_t prefixLength = read(prefixPipe[0], prefix, sizeof prefix);
    close(prefixPipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || prefixLength <= 0)
        return 1;
    korvane::bench::findPrefix() = QString::fromUtf8(prefix, prefixLength);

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
