#include "DataFolder.h"

#include "Exception.h"
#include "Files.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {
namespace fs = std::filesystem;

namespace {

constexpr const char* kDataFolderName = "Korvane";

// Folders of installed programs: shared, read-only trees that even root must not write data
// into.
bool isSystemFolder(const std::string& folder) {
    std::error_code ec;
    const std::string path = includeTrailingSeparator(fs::weakly_canonical(folder, ec).string());
    for (const char* prefix : {"/usr/", "/opt/", "/bin/", "/sbin/"}) {
        if (path.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

bool isPortable(const std::string& programFolder) {
    return !isSystemFolder(programFolder) && ::access(programFolder.c_str(), W_OK) == 0;
}

std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* user = ::getpwuid(::geteuid()); user && user->pw_dir && *user->pw_dir)
        return user->pw_dir;
    throw EOSError("Cannot find the user's home folder", ENOENT);
}

// $XDG_DATA_HOME when it holds an absolute path; the base directory rules ignore any other.
fs::path userDataHome() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return xdg;
    return fs::path(homeFolder()) / ".local" / "share";
}

fs::path userCacheHome() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
        return xdg;
    return fs::path(homeFolder()) / ".cache";
}

// Makes every missing folder of path, each owner-only as the base directory rules ask.
void makeOwnerOnlyFolders(const fs::path& path) {
    fs::path partial;
    for (const fs::path& part : path) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) == 0) {
            // mkdir's mode passes through the umask; the folder holds secrets, so say it exactly.
            if (::chmod(partial.c_str(), 0700) != 0)
                throw EOSError("Cannot protect the folder '" + partial.string() +
                                   "': " + systemErrorMessage(errno),
                               errno);
        } else if (errno != EEXIST) {
            throw EOSError("Cannot create the folder '" + partial.string() +
                               "': " + systemErrorMessage(errno),
                           errno);
        }
    }
    if (!directoryExists(path.string()))
        throw EOSError("Cannot create the folder '" + path.string() +
                           "': a file of that name is in the way",
                       ENOTDIR);
}

} // namespace

std::string dataFolder(const std::string& programFolder) {
    if (isPortable(programFolder))
        return includeTrailingSeparator(programFolder);
    const fs::path folder = userDataHome() / kDataFolderName;
    makeOwnerOnlyFolders(folder);
    return includeTrailingSeparator(folder.string());
}

std::string cacheFolder() {
    const fs::path folder = userCacheHome() / kDataFolderName;
    makeOwnerOnlyFolders(folder);
    return includeTrailingSeparator(folder.string());
}

} // namespace korvane
