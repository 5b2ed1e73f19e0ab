#pragma once

#include "FileSystem.h"

#include <string>

namespace korvane {

// A copy of a file that only this user may read (0600), made in the temporary folder
// under a name of its own and removed again with the object. Work that must change a
// file the user keeps changes such a copy instead. Throws EOSError when the copy cannot be
// made; a half-made copy is removed.
class PrivateCopy {
public:
    explicit PrivateCopy(const std::string& original, FileSystem& fs = osFileSystem());
    ~PrivateCopy();
    PrivateCopy(const PrivateCopy&) = delete;
    PrivateCopy& operator=(const PrivateCopy&) = delete;

    const std::string& path() const { return path_; }
    // Removes the copy now, passing on what goes wrong; the object then removes nothing.
    void remove();

private:
    FileSystem& fs_;
    std::string path_;
    bool removed_ = false;
};

} // namespace korvane
