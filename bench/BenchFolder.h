#pragma once

#include "engine/api/IndexOrderMemo.h"
#include "platform/os/Files.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace korvane::bench {

// A folder of this run for the database files, removed at the end. It lies in the system's
// temporary folder unless KORVANE_BENCH_DIR names another: durable commits are only
// measured where the disk really syncs (not on a tmpfs).
class BenchFolder {
public:
    BenchFolder() {
        const char* chosen = std::getenv("KORVANE_BENCH_DIR");
        std::filesystem::path parent = chosen && *chosen ? chosen : tempFolder();
        path_ = parent / ("korvane-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path_);
        // The programs remember that a file's indexes are in order, in the user's cache;
        // here in a folder of the run.
        std::filesystem::create_directories(path_ / "memo");
        engine::setIndexOrderMemoFolder((path_ / "memo").string());
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    // A file of the folder; an existing one (and its journal) is deleted first.
    std::string freshFile(const std::string& name) const {
        std::string path = file(name);
        std::filesystem::remove(path);
        std::filesystem::remove(path + "-journal");
        return path;
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Seconds that fn takes.
template <typename Fn> double secondsOf(Fn&& fn) {
    auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace korvane::bench
