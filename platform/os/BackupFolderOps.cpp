#include "BackupFolderOps.h"

#include "Exception.h"
#include "Files.h"

#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int err = errno) {
    throw EOSError(what + " '" + path + "': " + systemErrorMessage(err), err);
}

class OsBackupFolderOps : public BackupFolderOps {
public:
    std::string readAll(const std::string& path) override { return files().readAll(path); }
    void copyInto(const std::string& path, Writer& writer, size_t piece) override {
        files().copyInto(path, writer, piece);
    }
    std::unique_ptr<Writer> create(const std::string& path, unsigned mode) override {
        return files().create(path, mode);
    }
    void rename(const std::string& from, const std::string& to) override {
        files().rename(from, to);
    }
    void syncFolder(const std::string& folder) override { files().syncFolder(folder); }
    void remove(const std::string& path) override { files().remove(path); }
    bool isReadOnly(const std::string& path) override { return files().isReadOnly(path); }

    bool fileExists(const std::string& path) override { return korvane::fileExists(path); }
    std::vector<std::string> listFolder(const std::string& folder) override {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
        if (!dir) {
            if (errno == ENOENT)
                return {};
            fail("Cannot list folder", folder);
        }
        std::vector<std::string> names;
        errno = 0;
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        if (errno != 0)
            fail("Cannot list folder", folder);
        return names;
    }
    void makeFolder(const std::string& path) override {
        if (::mkdir(path.c_str(), 0700) != 0) {
            if (errno == EEXIST && directoryExists(path))
                return;
            fail("Cannot create the folder", path);
        }
        // mkdir's mode passes through the umask; the folder holds secrets, so say it exactly.
        if (::chmod(path.c_str(), 0700) != 0)
            fail("Cannot protect the folder", path);
    }
    void removeFolder(const std::string& path) override {
        if (::rmdir(path.c_str()) != 0)
            fail("Cannot remove the folder", path);
    }

private:
    static FileReplaceOps& files() { return osFileReplaceOps(); }
};

} // namespace

BackupFolderOps& osBackupFolderOps() {
    static OsBackupFolderOps ops;
    return ops;
}

} // namespace korvane
