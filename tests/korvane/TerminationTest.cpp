#include "engine/api/ABSDatabase.h"
#include "korvane/OneCopy.h"
#include "platform/os/ProfileFile.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/XServer.h"

#include <QProcess>
#include <QTest>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace korvane {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 60000;
constexpr char kPassword[] = "secret";
// The logged-in window's client height, well above the login panel's.
constexpr int kSavedClientHeight = 450;

// This process's environment, its windows shown on the display.
QProcessEnvironment onDisplay(const std::string& display) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", QString::fromStdString(display));
    return environment;
}

// Runs xdotool on the display; whether it ended well.
bool xdotool(const std::string& display, const QStringList& arguments) {
    QProcess tool;
    tool.setProcessEnvironment(onDisplay(display));
    tool.start("xdotool", arguments);
    return tool.waitForFinished(kWaitMs) && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}

void makeVault(const fs::path& path) {
    engine::TABSDatabase vault;
    vault.SetDatabaseName("Vault");
    vault.SetDatabaseFileName(path.string());
    vault.SetPassword(kPassword);
    vault.CreateDatabase();
}

// Where the program is when the signal comes.
enum class Stage {
    LoginWindow,
    // No vault yet: the password typed, the box that asks for it again open.
    ConfirmBoxOpen,
    LoggedIn,
};

// The real program, ended by a signal as the session's end or a kill ends it: it ends as
// File > Exit does, its settings written and its socket gone. A copy of its own in a folder
// it may write keeps its vault and settings beside it and its socket in the temporary
// folder; it runs on an X server of its own so that the password can be typed.
TEST(TerminationTest, ASignalEndsTheProgramAsExitDoes) {
    test::XServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    test::TempDir dir;
    const fs::path folder = fs::canonical(dir.path());
    fs::create_directory(folder / "tmp");
    test::ScopedEnv temporary("TMPDIR", (folder / "tmp").string());
    test::ScopedEnv cache("XDG_CACHE_HOME", (folder / "cache").string());
    test::ScopedEnv config("XDG_CONFIG_HOME", (folder / "config").string());
    test::ScopedEnv data("XDG_DATA_HOME", (folder / "data").string());
    const fs::path program = folder / "Korvane";
    fs::copy_file(KORVANE_EXECUTABLE, program);
    const fs::path settings = folder / "kv.ini";
    const fs::path vault = folder / "Data.abs";
    const std::string socket = OneCopy::serverName(QString::fromStdString(folder)).toStdString();
    ASSERT_EQ(fs::path(socket).parent_path(), folder / "tmp");

    const struct Case {
        const char* what;
        int signal;
        Stage stage;
    } cases[] = {
        {"SIGTERM with a box open", SIGTERM, Stage::ConfirmBoxOpen},
        {"SIGTERM at the login window", SIGTERM, Stage::LoginWindow},
        {"SIGINT at the login window", SIGINT, Stage::LoginWindow},
        {"SIGTERM logged in", SIGTERM, Stage::LoggedIn},
        {"SIGINT logged in", SIGINT, Stage::LoggedIn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.stage != Stage::ConfirmBoxOpen && !fs::exists(vault))
            makeVault(vault);
        // Far off the screen: the run brings the window back, and says so at Exit.
        std::ofstream(settings) << "[Main]\nLeft=-5000\nTop=-5000\nSavedClientHeight="
                                << kSavedClientHeight << "\n";
        QProcess korvane;
        korvane.setProcessEnvironment(onDisplay(server.display()));
        korvane.start(QString::fromStdString(program), {});
        ASSERT_TRUE(korvane.waitForStarted());
        auto running = [&] { return korvane.state() != QProcess::NotRunning; };
        // The socket is made once the program answers signals.
        xcb_window_t window = 0;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                window = server.windowTitled("Korvane");
                return (window && fs::exists(socket)) || !running();
            },
            kWaitMs));
        ASSERT_TRUE(running()) << korvane.readAllStandardError().toStdString();
        if (c.stage != Stage::LoginWindow) {
            ASSERT_LT(server.windowHeight(window), kSavedClientHeight);
            ASSERT_TRUE(xdotool(server.display(), {"windowfocus", "--sync", QString::number(window),
                                                   "type", kPassword}));
            ASSERT_TRUE(xdotool(server.display(), {"key", "Return"}));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return !running() ||
                           (c.stage == Stage::LoggedIn
                                ? server.windowHeight(window) >= kSavedClientHeight
                                : server.windowTitled("Confirm Master Password") != 0);
                },
                kWaitMs));
            ASSERT_TRUE(running()) << korvane.readAllStandardError().toStdString();
        }

        ::kill(static_cast<pid_t>(korvane.processId()), c.signal);
        ASSERT_TRUE(korvane.waitForFinished(kWaitMs)) << "still running";
        const std::string errors = korvane.readAllStandardError().toStdString();
        EXPECT_EQ(korvane.exitStatus(), QProcess::NormalExit) << errors;
        EXPECT_EQ(korvane.exitCode(), 0) << errors;
        const ProfileFile written(settings.string());
        EXPECT_GT(written.readInteger("Main", "Left", -5000), -5000);
        EXPECT_GT(written.readInteger("Main", "Top", -5000), -5000);
        EXPECT_FALSE(fs::exists(socket));
        // The password was never confirmed.
        if (c.stage == Stage::ConfirmBoxOpen) {
            EXPECT_FALSE(fs::exists(vault));
        }
    }
}

} // namespace
} // namespace korvane
