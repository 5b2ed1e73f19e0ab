#pragma once

namespace korvane {

// Keeps the process's memory, which holds the master password and deciphered sites, out
// of core dumps and away from debuggers of the same user: the process is made non-dumpable
// and its core size limit 0. Called first thing by the programs. False when the system
// refused either.
bool keepMemoryOutOfDumps();

} // namespace korvane
