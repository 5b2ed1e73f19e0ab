#include "Exception.h"
#include "FileSystem.h"
#include "Files.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace korvane {
namespace {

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
        if (file_.access() == FileAccess::Read)
            return FileHandle::tryLockBytes(position, count);
        return file_.tryLockBytes(position, count);
    }

private:
    File file_;
};

class OsFileSystem : public FileSystem {
public:
    std::unique_ptr<FileHandle> create(const std::string& path, FileShare share) override {
        return std::make_unique<OsFileHandle>(File::create(path, share));
    }
    std::unique_ptr<FileHandle> open(const std::string& path, FileAccess access,
                                     FileShare share) override {
        return std::make_unique<OsFileHandle>(File::open(path, access, share));
    }
    bool exists(const std::string& path) override { return fileExists(path); }
    bool isReadOnly(const std::string& path) override { return korvane::isReadOnly(path); }
    void remove(const std::string& path) override {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            throw EOSError("Cannot delete file '" + path + "': " + systemErrorMessage(errno),
                           errno);
        syncFolderOf(path);
    }
    void rename(const std::string& from, const std::string& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0)
            throw EOSError("Cannot rename file '" + from + "': " + systemErrorMessage(errno),
                           errno);
        syncFolderOf(to);
    }
    void syncFolderOf(const std::string& path) override { korvane::syncFolderOf(path); }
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
