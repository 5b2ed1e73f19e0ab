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
constexpr const char* kSettingsFileName = "kv.ini";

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

// A base folder from the environment variable when it holds an absolute path (the base
// directory rules ignore any other), else the default under the home folder.
fs::path userBaseFolder(const char* variable, const char* underHome) {
    if (const char* xdg = std::getenv(variable); xdg && xdg[0] == '/')
        return xdg;
    return fs::path(homeFolder()) / underHome;
}

fs::path userDataHome() {
    return userBaseFolder("XDG_DATA_HOME", ".local/share");
}
fs::path userCacheHome() {
    return userBaseFolder("XDG_CACHE_HOME", ".cache");
}
fs::path userConfigHome() {
    return userBaseFolder("XDG_CONFIG_HOME", ".config");
}

// A folder that only this user can reach: a real folder (not a link to one) of the user's,
// closed to group and others.
bool isPrivateFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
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

std::string settingsFolder(const std::string& programFolder) {
    if (isPortable(programFolder))
        return includeTrailingSeparator(programFolder);
    const fs::path folder = userConfigHome() / kDataFolderName;
    makeOwnerOnlyFolders(folder);
    // Earlier versions kept the settings with the vault.
    const std::string settings = (folder / kSettingsFileName).string();
    const std::string old = (userDataHome() / kDataFolderName / kSettingsFileName).string();
    if (fileExists(old) && !fileExists(settings) && !moveFile(old, settings))
        throw EOSError("Cannot move the settings '" + old + "' to '" + settings +
                           "': " + systemErrorMessage(errno),
                       errno);
    return includeTrailingSeparator(folder.string());
}

std::string runtimeFolder(const std::string& programFolder) {
    if (isPortable(programFolder))
        return tempFolder();
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        runtime && runtime[0] == '/' && isPrivateFolder(runtime))
        return includeTrailingSeparator(runtime);
    const std::string folder = tempFolder() + kDataFolderName + "-" +
                               std::to_string(static_cast<unsigned long>(::geteuid()));
    if (::mkdir(folder.c_str(), 0700) == 0)
        ::chmod(folder.c_str(), 0700); // whatever the umask took away
    else if (errno != EEXIST)
        throw EOSError("Cannot create the folder '" + folder + "': " + systemErrorMessage(errno),
                       errno);
    // Made by someone else before us, it could be watched or replaced: never use it.
    if (!isPrivateFolder(folder))
        throw EOSError("The folder '" + folder + "' is not this user's alone", EACCES);
    return includeTrailingSeparator(folder);
}

} // namespace korvane
