/*
 * Keeps files in memory and imitates what a disk retains after a crash. Every file has current
 * bytes and durable bytes, and the names have a live and a durable table; syncing a file moves its
 * bytes across, syncing a folder its names. Calls that change something pass through one counter,
 * which can fail or crash at a chosen call. A test arms a fault, runs the code until it throws,
 * then reboots to see what survived.
 */
#include "MemoryFileSystem.h"

#include "platform/os/Exception.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace korvane::engine::test {
namespace {

class MemoryFile : public FileHandle {
public:
    MemoryFile(MemoryFileSystem& fs, std::shared_ptr<MemoryFileSystem::Node> node, bool writable)
        : fs_(fs), node_(std::move(node)), writable_(writable) {}
    ~MemoryFile() override {
        // Locks are recorded by handle address, so those of a closed handle must go, or they would
        // block others for good.
        std::erase_if(node_->locks, [this](const auto& lock) { return lock.second == this; });
    }

    size_t readAt(void* buffer, size_t count, uint64_t offset) override {
        const auto& bytes = node_->current;
        if (offset >= bytes.size())
            return 0;
        size_t n = std::min<size_t>(count, bytes.size() - offset);
        std::memcpy(buffer, bytes.data() + offset, n);
        return n;
    }
    void writeAt(const void* buffer, size_t count, uint64_t offset) override {
        if (!writable_)
            throw EOSError("Cannot write a file opened for reading", EBADF);
        bool torn = false;
        // After a crash the write is dropped silently, so cleanup code that runs while the
        // exception unwinds cannot alter the disk.
        if (!fs_.beginMutation(&torn))
            return;
        // A torn write of 4096 bytes stores the first 2048 and then crashes. Writing past the end
        // fills the gap with zeros.
        size_t n = torn ? count / 2 : count;
        auto& bytes = node_->current;
        if (bytes.size() < offset + n)
            bytes.resize(offset + n);
        std::memcpy(bytes.data() + offset, buffer, n);
        if (torn)
            throw SimulatedCrash{};
    }
    uint64_t size() override { return node_->current.size(); }
    void resize(uint64_t size) override {
        if (fs_.beginMutation())
            node_->current.resize(size);
    }
    void sync() override {
        // Makes the bytes durable but not the name: a new file that was synced still vanishes at
        // reboot if its folder was not.
        if (fs_.beginMutation())
            node_->durable = node_->current;
    }
    bool tryLockByte(uint64_t position) override {
        auto it = node_->locks.find(position);
        // Locking a byte again through the same handle succeeds; through another handle it fails.
        if (it != node_->locks.end())
            return it->second == this;
        node_->locks[position] = this;
        return true;
    }
    // Tries once and never waits, whatever the retry policy.
    bool lockByte(uint64_t position, const RetryPolicy&) override { return tryLockByte(position); }
    void unlockByte(uint64_t position) override {
        auto it = node_->locks.find(position);
        if (it != node_->locks.end() && it->second == this)
            node_->locks.erase(it);
    }
    bool isByteLockedByOther(uint64_t position) override {
        auto it = node_->locks.find(position);
        return it != node_->locks.end() && it->second != this;
    }

private:
    MemoryFileSystem& fs_;
    // Shared, so a handle keeps working on its file after the name is removed or replaced.
    std::shared_ptr<MemoryFileSystem::Node> node_;
    bool writable_;
};

} // namespace

void MemoryFileSystem::injectFault(Fault fault, int callNumber) {
    fault_ = fault;
    // Counted from now: 1 means the next changing call.
    faultAt_ = calls_ + callNumber;
}

bool MemoryFileSystem::beginMutation(bool* torn) {
    if (crashed_)
        return false;
    ++calls_;
    if (calls_ != faultAt_)
        return true;
    // Cleared so that the fault strikes once. After Fail the file system goes on working; after a
    // crash it ignores changes until reboot.
    faultAt_ = 0;
    if (fault_ == Fault::Fail)
        throw EOSError("Simulated input/output error", EIO);
    crashed_ = true;
    // Only a caller that passes torn can do half its work, and it must throw the crash itself; for
    // other calls a torn crash is a plain one.
    if (fault_ == Fault::TornCrash && torn) {
        *torn = true;
        return true;
    }
    throw SimulatedCrash{};
}

void MemoryFileSystem::reboot(const std::function<bool(const std::string&)>& keepUnsynced) {
    crashed_ = false;
    faultAt_ = 0;
    // Names not yet durable disappear here. For the files that remain, keepUnsynced decides
    // whether unsynced bytes survive; what is left then counts as durable.
    files_ = durableNames_;
    for (auto& [path, node] : files_) {
        if (!keepUnsynced(path))
            node->current = node->durable;
        node->durable = node->current;
        node->locks.clear();
    }
}

// Gives direct access to the live bytes. Edits made through it are not counted and cannot set off
// a fault.
std::vector<uint8_t>& MemoryFileSystem::contents(const std::string& path) {
    return files_.at(path)->current;
}

void MemoryFileSystem::setReadOnly(const std::string& path, bool readOnly) {
    files_.at(path)->readOnly = readOnly;
}

std::unique_ptr<FileHandle> MemoryFileSystem::create(const std::string& path, FileShare) {
    ++nameChanges_;
    // There is no handle to return after a crash, so this throws where other calls return quietly.
    if (!beginMutation())
        throw SimulatedCrash{};
    files_[path] = std::make_shared<Node>();
    return std::make_unique<MemoryFile>(*this, files_[path], true);
}

std::unique_ptr<FileHandle> MemoryFileSystem::open(const std::string& path, FileAccess access,
                                                   FileShare) {
    auto it = files_.find(path);
    if (it == files_.end())
        throw EOSError("No such file '" + path + "'", ENOENT);
    if (access == FileAccess::ReadWrite && it->second->readOnly)
        throw EOSError("Access denied '" + path + "'", EACCES);
    return std::make_unique<MemoryFile>(*this, it->second, access == FileAccess::ReadWrite);
}

bool MemoryFileSystem::isReadOnly(const std::string& path) {
    auto it = files_.find(path);
    return it != files_.end() && it->second->readOnly;
}

void MemoryFileSystem::remove(const std::string& path) {
    ++nameChanges_;
    if (beginMutation()) {
        files_.erase(path);
        // A removal is durable at once, without a folder sync.
        durableNames_.erase(path);
    }
}

void MemoryFileSystem::rename(const std::string& from, const std::string& to) {
    ++nameChanges_;
    if (!beginMutation())
        return;
    auto it = files_.find(from);
    if (it == files_.end())
        throw EOSError("No such file '" + from + "'", ENOENT);
    files_[to] = it->second;
    files_.erase(from);
    durableNames_.erase(from);
    // The new name is durable at once but the bytes are not: a file renamed before its sync can
    // come back with its older durable content.
    durableNames_[to] = files_[to];
}

void MemoryFileSystem::syncFolderOf(const std::string& path) {
    ++nameChanges_;
    if (!beginMutation())
        return;
    const std::string folder = std::filesystem::path(path).parent_path().string();
    auto inFolder = [&](const std::string& name) {
        return std::filesystem::path(name).parent_path().string() == folder;
    };
    // Replaces the durable names directly in this folder with the live ones; subfolders are left
    // alone.
    std::erase_if(durableNames_, [&](const auto& entry) { return inFolder(entry.first); });
    for (const auto& [name, node] : files_)
        if (inFolder(name))
            durableNames_[name] = node;
}

uint64_t MemoryFileSystem::fileSize(const std::string& path) {
    auto it = files_.find(path);
    if (it == files_.end())
        throw EOSError("No such file '" + path + "'", ENOENT);
    return it->second->current.size();
}

void MemoryFileSystem::copyMode(const std::string& from, const std::string& to) {
    if (!beginMutation())
        return;
    files_.at(to)->readOnly = files_.at(from)->readOnly;
}

} // namespace korvane::engine::test
