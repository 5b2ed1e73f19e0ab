#include "platform/os/ScopeGuard.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

namespace korvane {
namespace {

// Which cleanups ran, in order, for a scope left normally or by an exception.
std::string leave(bool failing) {
    std::string ran;
    try {
        auto always = atScopeExit([&] { ran += "exit;"; });
        auto undo = onFailure([&] { ran += "undo;"; });
        if (failing)
            throw std::runtime_error("failed");
    } catch (const std::runtime_error&) {
        ran += "caught;";
    }
    return ran;
}

TEST(ScopeGuard, UndoRunsOnlyWhenAnExceptionLeavesTheScope) {
    EXPECT_EQ(leave(false), "exit;");
    EXPECT_EQ(leave(true), "undo;exit;caught;");
}

// An exception already on its way when the scope began is not a failure of this scope.
TEST(ScopeGuard, AnExceptionInFlightBeforeTheScopeIsNotItsFailure) {
    std::string ran;
    struct UnwindWatcher {
        std::string& ran;
        ~UnwindWatcher() {
            auto undo = onFailure([&] { ran += "undo;"; });
            ran += "done;";
        }
    };
    try {
        UnwindWatcher watcher{ran};
        throw std::runtime_error("outer");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ran, "done;");
}

// The first error is the one reported: a cleanup failing during the unwinding is dropped; a
// cleanup failing on a normal exit is thrown.
TEST(ScopeGuard, ACleanupFailingWhileUnwindingKeepsTheFirstError) {
    auto failingCleanup = [] { throw std::logic_error("cleanup"); };
    try {
        auto undo = onFailure(failingCleanup);
        throw std::runtime_error("first");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "first");
    }
    EXPECT_THROW({ auto always = atScopeExit(failingCleanup); }, std::logic_error);
}

} // namespace
} // namespace korvane
