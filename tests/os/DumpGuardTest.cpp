#include "platform/os/DumpGuard.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane {
namespace {

// In a child, so that the test process stays as it was.
TEST(DumpGuard, TheProcessIsNotDumpableAndWritesNoCore) {
    const pid_t child = ::fork();
    if (child == 0) {
        rlimit core{};
        const bool guarded = keepMemoryOutOfDumps() && ::getrlimit(RLIMIT_CORE, &core) == 0 &&
                             core.rlim_cur == 0 && core.rlim_max == 0 &&
                             ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
        ::_exit(guarded ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace korvane
