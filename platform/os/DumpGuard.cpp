/*
 * Shuts off core dumps by two settings, trying the second even when the first fails.
 */
#include "platform/os/DumpGuard.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace korvane {

bool keepMemoryOutOfDumps() {
    const rlimit none{0, 0};
    const bool noCore = ::setrlimit(RLIMIT_CORE, &none) == 0;
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && noCore;
}

} // namespace korvane
