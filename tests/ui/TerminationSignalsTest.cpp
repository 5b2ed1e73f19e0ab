/*
 * Raises real signals in the test process to check that TerminationSignals leaves its handler to
 * the event loop, and that destroying it brings back the SIGTERM action installed before it.
 */
#include "platform/ui/TerminationSignals.h"

#include <QCoreApplication>
#include <csignal>
#include <gtest/gtest.h>

namespace korvane::ui {
namespace {

// Runs the event loop until the count reaches want, a bounded number of rounds.
bool processUntil(const int& count, int want) {
    for (int round = 0; round < 1000 && count < want; ++round)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return count >= want;
}

TEST(TerminationSignals, TermAndIntRunTheHandlerInTheEventLoopAndThePreviousComeBack) {
    static int earlier = 0;
    struct sigaction counting {
    }, saved{};
    // sa_handler takes a plain function pointer, so the lambda cannot capture and its counter has
    // to be static.
    counting.sa_handler = [](int) { ++earlier; };
    sigemptyset(&counting.sa_mask);
    ASSERT_EQ(::sigaction(SIGTERM, &counting, &saved), 0);
    int calls = 0;
    {
        TerminationSignals termination([&] { ++calls; });
        ::raise(SIGTERM);
        EXPECT_EQ(calls, 0) << "run inside the signal handler";
        EXPECT_TRUE(processUntil(calls, 1));
        ::raise(SIGINT);
        EXPECT_TRUE(processUntil(calls, 2));
        EXPECT_EQ(earlier, 0);
    }
    ::raise(SIGTERM);
    // The scope has ended, so this SIGTERM reached the counting action.
    EXPECT_EQ(earlier, 1);
    EXPECT_EQ(calls, 2);
    ::sigaction(SIGTERM, &saved, nullptr);
}

} // namespace
} // namespace korvane::ui
