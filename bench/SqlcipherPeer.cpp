// The enciphered SQLite peer of engine_bench, in a program of its own: its library exports
// the same names as the plain SQLite the benchmark links. engine_bench starts it and asks for
// each workload in every repetition (see ChildWorkloads.h). Argument: the page cache's size in
// pages.
#include "bench/ChildWorkloads.h"
#include "bench/SqliteSites.h"

#include <string>

int main(int argc, char** argv) {
    using namespace korvane::bench;
    SqliteSettings settings;
    settings.exclusive = true;
    settings.cachePages = argc > 1 ? std::stoi(argv[1]) : 0;
    // Any fixed 128-bit key; a raw one, so that no key derivation is in the figures.
    settings.rawKey = "000102030405060708090a0b0c0d0e0f";
    LocalWorkloads workloads([&](const std::string& path, bool create) {
        return std::make_unique<SqliteSites>(path, create, settings);
    });
    return serveWorkloads(workloads);
}
