/*
 * Tests the hand-over between two starts of the program from one folder: OneCopyServer listens for
 * a folder path, and OneCopy::sendToRunningCopy delivers three integers to the server of the same
 * path. The server's callback writes into a Received, which the test reads once the sender has
 * finished. One test sends from a thread; the other two start the real executable as a child
 * process and watch how it ends or stays.
 */
#include "korvane/OneCopy.h"

#include "tests/support/TempDir.h"
#include "tests/support/XServer.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace korvane {
namespace {

struct Received {
    int message = 0, wParam = 0, lParam = 0, count = 0;
};

// The callback keeps a reference, so received must outlive the server that holds it. The tests
// declare it before the server, and locals are destroyed in reverse order.
OneCopyServer::MessageEvent recordInto(Received& received) {
    return [&received](int message, int wParam, int lParam) {
        // The old count is read before the assignment replaces the whole struct, so a second
        // message would give 2 with the newest values.
        received = {message, wParam, lParam, received.count + 1};
    };
}

TEST(OneCopyTest, ASecondStartHandsTheMessageToTheRunningCopyAndWaits) {
    test::TempDir folder, otherFolder;
    const QString path = QString::fromStdString(folder.path());
    // Nothing listens for this folder yet, so the send must report false.
    EXPECT_FALSE(OneCopy::sendToRunningCopy(path, WM_KORVANE_ACTIVATE, 1, 1));

    Received received;
    OneCopyServer running(path, recordInto(received));
    ASSERT_TRUE(running.isListening());
    // The folder path is the key: a server for one folder does not answer for another.
    EXPECT_FALSE(OneCopy::sendToRunningCopy(QString::fromStdString(otherFolder.path()),
                                            WM_KORVANE_ACTIVATE, 1, 1));

    // The second start blocks until the running copy has handled the message.
    std::atomic<int> answer = -1;
    // The send runs on its own thread so that this one stays free to process events in qWaitFor.
    std::thread second(
        [&] { answer = OneCopy::sendToRunningCopy(path, WM_KORVANE_ACTIVATE, 1, 1) ? 1 : 0; });
    // Both results, 1 and 0, end the wait, since only -1 means that the send has not returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer != -1; }, 10000));
    second.join();
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(received.count, 1);
    EXPECT_EQ(received.message, 0x8002);
    EXPECT_EQ(received.wParam, 1);
    EXPECT_EQ(received.lParam, 1);
}

TEST(OneCopyTest, TheProgramStartedAgainEndsWithCodeZero) {
    const QString program = KORVANE_EXECUTABLE;
    Received received;
    // The server takes the executable's own folder, where the started program looks for a running
    // copy.
    OneCopyServer running(QFileInfo(program).absolutePath(), recordInto(received));
    ASSERT_TRUE(running.isListening());

    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(environment);
    second.start(program, {});
    ASSERT_TRUE(second.waitForStarted());
    // qWaitFor processes events, which a blocking waitForFinished would not, so the server can
    // take the message while the child is still running.
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(received.count, 1);
    EXPECT_EQ(received.message, WM_KORVANE_ACTIVATE);
}

// Only a copy that answers on the socket ends a start: other programs' windows that carry
// the program's name (the converter's window, a text editor's) do not, on an X display.
TEST(OneCopyTest, WindowsTitledWithTheProgramNameDoNotEndTheStart) {
    test::XServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    // A program folder of its own, so that no other test's running copy answers.
    test::TempDir folder;
    const QString program = QString::fromStdString(folder.path()) + "/Korvane";
    ASSERT_TRUE(QFile::copy(KORVANE_EXECUTABLE, program));
    server.showWindow("Korvane Data Conversion");
    server.showWindow("KORVANE release notes");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", QString::fromStdString(server.display()));
    QProcess start;
    start.setProcessEnvironment(environment);
    start.start(program, {});
    ASSERT_TRUE(start.waitForStarted());
    // The wait ends at either outcome: the process has ended, or a window titled exactly "Korvane"
    // is there. The state check after it tells which.
    const bool shown = QTest::qWaitFor(
        [&] {
            const std::vector<std::string> titles = server.windowTitles();
            return start.state() == QProcess::NotRunning ||
                   std::find(titles.begin(), titles.end(), "Korvane") != titles.end();
        },
        60000);
    EXPECT_TRUE(shown);
    EXPECT_EQ(start.state(), QProcess::Running) << start.readAllStandardError().toStdString();
    // The started program would go on running, so it is ended before its folder and the X server
    // are destroyed.
    start.kill();
    start.waitForFinished();
}

} // namespace
} // namespace korvane
