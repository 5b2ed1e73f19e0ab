/*
 * Implements the FileSystem and FileHandle interfaces on the machine's own files. OsFileSystem
 * opens a File and wraps it in an OsFileHandle, which owns it and forwards to it; names and
 * folders are handled through system calls and the helpers of Files.h. Removing and renaming sync
 * a folder after the change so that the result survives a crash, while makeFolder leaves that to
 * the caller's syncFolder. The base class defaults near the end ask the machine as well.
 */
#include "Exception.h"
#include "FileSystem.h"
#include "Files.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {
namespace {

// The default for err is evaluated at each call, so call this directly after the failing system
// call, before anything else can change errno.
[[noreturn]] void fail(const std::string& what, const std::string& path, int err = errno) {
    throw EOSError(what + " '" + path + "': " + systemErrorMessage(err), err);
}

[[noreturn]] void throwMoveError(const std::string& source, const std::string& target, int err) {
    throw EOSError("Cannot move '" + source + "' to '" + target + "': " + systemErrorMessage(err),
                   err);
}

// Between volumes: a new file (refused when target is there), synced, then the source gone.
void copyNoReplaceAndRemove(const std::string& source, const std::string& target) {
    // Without an overwrite option an existing target is an error, so past this check target is a
    // file made here and may be removed again on failure.
    std::error_code ec;
    if (!std::filesystem::copy_file(source, target, std::filesystem::copy_options::none, ec))
        throwMoveError(source, target, ec ? ec.value() : EEXIST);
    // fsync flushes the file's data whichever descriptor wrote it, so a read-only one will do. The
    // source is unlinked only after this succeeds; otherwise a crash could leave neither copy
    // whole.
    const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    const int rc = fd < 0 ? -1 : ::fsync(fd);
    const int err = errno;
    if (fd >= 0)
        ::close(fd);
    if (rc != 0 || ::unlink(source.c_str()) != 0) {
        // After a failed sync the source's unlink was never tried, so the saved error counts;
        // otherwise errno comes from that unlink and is read before the next one can change it.
        const int failure = rc != 0 ? err : errno;
        ::unlink(target.c_str());
        throwMoveError(source, target, failure);
    }
}

// A file opened only for reading takes shared locks (File::tryLockByte): holding the
// header lock, such a reader still keeps writers out while it reads.
class OsFileHandle : public FileHandle {
public:
    explicit OsFileHandle(File file) : file_(std::move(file)) {}
    size_t readAt(void* buffer, size_t count, uint64_t offset) override {
        return file_.readAt(buffer, count, offset);
    }
    void writeAt(const void* buffer, size_t count, uint64_t offset) override {
        file_.writeAt(buffer, count, offset);
    }
    size_t readRunAt(const std::vector<std::span<uint8_t>>& parts, uint64_t offset) override {
        return file_.readRunAt(parts, offset);
    }
    void writeRunAt(const std::vector<std::span<const uint8_t>>& parts, uint64_t offset) override {
        file_.writeRunAt(parts, offset);
    }
    uint64_t size() override { return file_.size(); }
    void resize(uint64_t size) override { file_.resize(size); }
    void sync() override { file_.sync(); }
    bool tryLockByte(uint64_t position) override { return file_.tryLockByte(position); }
    bool lockByte(uint64_t position, const RetryPolicy& policy) override {
        return file_.lockByte(position, policy);
    }
    void unlockByte(uint64_t position) override { file_.unlockByte(position); }
    bool isByteLockedByOther(uint64_t position) override {
        return file_.isByteLockedByOther(position);
    }
    std::optional<FileStamp> stamp() override { return file_.stamp(); }
    bool tryLockBytes(uint64_t position, uint64_t count) override {
        // A read-only handle takes its bytes one at a time through tryLockByte. If position is
        // 100, count is 3 and byte 102 is refused, bytes 100 and 101 are released and the result
        // is false.
        if (file_.access() == FileAccess::Read)
            return FileHandle::tryLockBytes(position, count);
        return file_.tryLockBytes(position, count);
    }

private:
    File file_;
};

class OsFileSystem : public FileSystem {
public:
    std::unique_ptr<FileHandle> create(const std::string& path, FileShare share,
                                       unsigned mode) override {
        return std::make_unique<OsFileHandle>(File::create(path, share, mode));
    }
    std::unique_ptr<FileHandle> open(const std::string& path, FileAccess access,
                                     FileShare share) override {
        return std::make_unique<OsFileHandle>(File::open(path, access, share));
    }
    std::unique_ptr<FileHandle> createUnique(std::string& path) override {
        // Writes the chosen name into path, so the caller learns it and the reopening below finds
        // the new file.
        const int fd = ::mkostemp(path.data(), O_CLOEXEC); // made 0600
        if (fd < 0)
            fail("Cannot create file", path);
        ::close(fd);
        return open(path, FileAccess::ReadWrite, FileShare::Unlocked);
    }
    bool exists(const std::string& path) override { return fileExists(path); }
    bool isFolder(const std::string& path) override { return directoryExists(path); }
    bool isReadOnly(const std::string& path) override { return korvane::isReadOnly(path); }
    void setReadOnly(const std::string& path, bool readOnly) override {
        korvane::setReadOnly(path, readOnly);
    }
    void remove(const std::string& path) override {
        // A missing file counts as removed, and its folder is synced even so, which makes an
        // earlier removal durable too.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            fail("Cannot delete file", path);
        syncFolder(folderOf(path));
    }
    void rename(const std::string& from, const std::string& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0)
            fail("Cannot rename file", from);
        syncFolder(folderOf(to));
    }
    void renameNoReplace(const std::string& from, const std::string& to) override {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
            // Kept apart because the fallback changes errno. EEXIST goes straight to the error;
            // only EINVAL leads to link and unlink, and then errno holds the reason one of them
            // failed.
            const int err = errno;
            if (err == EXDEV)
                copyNoReplaceAndRemove(from, to);
            // A file system without the flag: a second name, which link refuses to replace.
            else if (err != EINVAL || ::link(from.c_str(), to.c_str()) != 0 ||
                     ::unlink(from.c_str()) != 0)
                throwMoveError(from, to, err == EINVAL ? errno : err);
        }
        // The new name is made durable first, so that a crash between the two syncs does not cost
        // the file both names.
        syncFolder(folderOf(to));
        syncFolder(folderOf(from));
    }
    void syncFolder(const std::string& folder) override { korvane::syncFolder(folder); }
    std::vector<std::string> listFolder(const std::string& folder) override {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
        if (!dir) {
            if (errno == ENOENT)
                return {};
            fail("Cannot list folder", folder);
        }
        std::vector<std::string> names;
        // readdir returns null both at the end and on an error; only errno tells them apart, so it
        // must start at zero.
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
            // An existing folder returns before the chmod below and keeps its permissions; a file
            // of that name is an error.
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
        syncFolder(folderOf(path));
    }
};

} // namespace

uint64_t FileSystem::fileSize(const std::string& path) {
    return korvane::fileSize(path);
}

uint64_t FileSystem::freeSpaceBeside(const std::string& path) {
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return freeSpace(folder.empty() ? std::string(".") : folder.string());
}

std::string FileSystem::sharingKey(const std::string& path) {
    // Links to one file share its device and inode: device 2049 and inode 77 give "2049:77". With
    // no file there, only the spelling is tidied, so "data/../a.db" becomes "a.db".
    if (std::optional<FileStamp> stamp = fileStampOf(path))
        return std::to_string(stamp->device) + ":" + std::to_string(stamp->inode);
    return std::filesystem::path(path).lexically_normal().string();
}

std::optional<FileStamp> FileSystem::stampOf(const std::string& path) {
    return fileStampOf(path);
}

void FileSystem::copyMode(const std::string& from, const std::string& to) {
    copyFileMode(from, to);
}

FileSystem& osFileSystem() {
    static OsFileSystem instance;
    return instance;
}

} // namespace korvane
