/*
 * Hands out paths inside one temporary folder whose name carries the process id, and writes inputs
 * to them. The folder is made on the first scratchPath call.
 */
#include "fuzz/ScratchFile.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace korvane::fuzz {

std::string scratchPath(const std::string& name) {
    static const std::filesystem::path folder = [] {
        auto path =
            std::filesystem::temp_directory_path() / ("korvane-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    // Declared after folder and so destroyed before it, while the path is still valid. The
    // error_code form of remove_all reports a failed removal without throwing from the destructor.
    static const struct Cleanup {
        ~Cleanup() {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        }
    } cleanup;
    return (folder / name).string();
}

void writeScratch(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace korvane::fuzz
