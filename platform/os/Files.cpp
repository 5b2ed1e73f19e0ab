/*
 * Wraps the standard filesystem library and POSIX calls in free functions that take paths and keep
 * no state between calls. Questions about a file and the whole-file copy, delete and move answer
 * with false or an empty optional on failure, while attribute changes, sizes, folder syncing and
 * the search for the program's folder throw EOSError with the system's error code. OsFileSystem
 * builds many of its operations on these functions.
 */
#include "Files.h"

#include "Exception.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <unistd.h>

namespace korvane {
namespace fs = std::filesystem;

bool fileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool directoryExists(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::optional<FileStamp> fileStampOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return fileStampFrom(st);
}

// Reads until limit bytes are in or the file ends, since one read may return less than asked. With
// limit 16 and a 10-byte file, a first read may give 10, the next gives 0, and the buffer is cut
// to 10.
std::optional<std::string> readFileStart(const std::string& path, size_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string bytes(limit, '\0');
    size_t done = 0;
    while (done < limit) {
        const ssize_t n = ::read(fd, bytes.data() + done, limit - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0) {
                ::close(fd);
                return std::nullopt;
            }
            break;
        }
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(done);
    return bytes;
}

bool copyFileReplacing(const std::string& source, const std::string& target) {
    std::error_code ec;
    return fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec) && !ec;
}

// The status is taken without following links, so a symbolic link is refused rather than removed,
// as is a folder. A file that is not there gives false too.
bool deleteFile(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path, ec)) && fs::remove(path, ec) && !ec;
}

bool moveFile(const std::string& source, const std::string& target) {
    std::error_code ec;
    fs::rename(source, target, ec);
    if (!ec)
        return true;
    // Only a move between volumes goes on to copying, and the source is deleted only after the
    // copy succeeded.
    if (ec != std::errc::cross_device_link)
        return false;
    return copyFileReplacing(source, target) && deleteFile(source);
}

bool isReadOnly(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

void setReadOnly(const std::string& path, bool readOnly) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw EOSError("Cannot read attributes of '" + path + "': " + systemErrorMessage(errno),
                       errno);
    // Keeps the permission bits and drops the file type. For example, 0664 becomes 0444 when made
    // read-only, and 0444 becomes 0644 when made writable.
    mode_t mode = st.st_mode & 07777;
    mode = readOnly ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
    if (::chmod(path.c_str(), mode) != 0)
        throw EOSError("Cannot set attributes of '" + path + "': " + systemErrorMessage(errno),
                       errno);
}

std::string folderOf(const std::string& path) {
    // A file directly under the root, such as "/a", gives "/"; a bare "a" has no parent and gives
    // ".", which can be opened for syncing.
    const std::string folder = fs::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

void syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw EOSError("Cannot open folder '" + folder + "': " + systemErrorMessage(errno), errno);
    int rc = ::fsync(fd);
    // Saved before close, which may overwrite errno.
    int err = errno;
    ::close(fd);
    if (rc != 0)
        throw EOSError("Cannot flush folder '" + folder + "': " + systemErrorMessage(err), err);
}

void copyFileMode(const std::string& source, const std::string& target) {
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0)
        throw EOSError("Cannot read attributes of '" + source + "': " + systemErrorMessage(errno),
                       errno);
    if (::chmod(target.c_str(), st.st_mode & 07777) != 0)
        throw EOSError("Cannot set attributes of '" + target + "': " + systemErrorMessage(errno),
                       errno);
}

uint64_t fileSize(const std::string& path) {
    std::error_code ec;
    auto size = fs::file_size(path, ec);
    if (ec)
        throw EOSError("Cannot get size of '" + path + "': " + ec.message(), ec.value());
    return size;
}

uint64_t freeSpace(const std::string& path) {
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0)
        throw EOSError("Cannot get free space of '" + path + "': " + systemErrorMessage(errno),
                       errno);
    // The free blocks are counted in units of f_frsize; widening first keeps the product in 64
    // bits.
    return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
}

std::string includeTrailingSeparator(const std::string& folder) {
    if (!folder.empty() && folder.back() == '/')
        return folder;
    return folder + '/';
}

std::string tempFolder() {
    std::error_code ec;
    // Falls back to /tmp when the library finds no usable temporary folder.
    fs::path p = fs::temp_directory_path(ec);
    return includeTrailingSeparator(ec ? std::string("/tmp") : p.string());
}

std::string programFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        throw EOSError("Cannot find the program's folder: " + ec.message(), ec.value());
    return includeTrailingSeparator(exe.parent_path().string());
}

} // namespace korvane
