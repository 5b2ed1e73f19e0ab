#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace korvane::legacy::test {

// What an independent reading of a container file's bytes found.
struct ContainerLayout {
    int32_t PageSize = 0;
    int32_t ExtentPageCount = 0;
    int32_t TotalPages = 0;
    int32_t PFSPageCount = 0;
    int32_t GAMPageCount = 0;
    int32_t DirectoryPages = 0;
    int32_t DirectoryEntries = 0;
    std::vector<int32_t> DirectoryPageNumbers;
    struct File {
        int32_t Entry;
        int64_t Size;
        std::vector<int32_t> MapPages;
        std::vector<int32_t> DataPages;
    };
    std::map<std::string, File> Files; // live files by name (root only)
    std::vector<std::string> Problems;
};

// Reads the container's raw bytes without the library's reader and checks that the header,
// the PFS, GAM and SGAM bitmaps, the directory and every file's map agree with the pages in
// use: every page used once, used pages marked used, free ones free, extent bits matching
// their pages, check values right. The password deciphers the directory.
ContainerLayout checkContainer(const std::string& path, const std::string& password);

} // namespace korvane::legacy::test
