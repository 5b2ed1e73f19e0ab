#include "ReplaceFile.h"

#include "Exception.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {
namespace {

// 0 when every byte reached the file, else the errno of the failing write.
int writeAll(int fd, const std::string& contents) {
    const char* next = contents.data();
    size_t left = contents.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        next += written;
        left -= static_cast<size_t>(written);
    }
    return 0;
}

// Fills the temporary file and closes it; 0 or the errno of the first failure.
int fillTemporary(int fd, const std::string& path, const std::string& contents) {
    struct stat old {};
    int err = 0;
    if (::stat(path.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0)
        err = errno;
    if (err == 0)
        err = writeAll(fd, contents);
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0)
        err = errno;
    return err;
}

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return; // The rename has happened; a folder that cannot be opened cannot be synced.
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void replaceFileContents(const std::string& path, const std::string& contents) {
    const std::filesystem::path target(path);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : ".";
    // A hidden name beside the file: same volume, so the rename is atomic.
    std::string temporary =
        (std::filesystem::path(folder) / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC); // made 0600
    int err = fd < 0 ? errno : fillTemporary(fd, path, contents);
    if (err == 0 && ::rename(temporary.c_str(), path.c_str()) != 0)
        err = errno;
    if (err != 0) {
        if (fd >= 0)
            ::unlink(temporary.c_str());
        throw EOSError("Unable to write to " + path + ": " + systemErrorMessage(err), err);
    }
    syncFolder(folder);
}

} // namespace korvane
