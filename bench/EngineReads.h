#pragma once

namespace korvane::bench {

// What the engine read: pages asked of its page manager (from its cache or the disk), pages
// read from disk and deciphered, records read. A program counts them by linking with
// korvane_count_engine_reads (CMakeLists.txt), which wraps the three engine functions.
struct EngineReads {
    long pages = 0;
    long deciphered = 0;
    long records = 0;
};
EngineReads engineReads();
void resetEngineReads();

} // namespace korvane::bench
