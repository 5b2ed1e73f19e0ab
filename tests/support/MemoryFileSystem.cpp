/*
 * Keeps each file as a shared node with two byte buffers, the current one and the one last synced,
 * and keeps names and folders in the same two versions. Open handles point at nodes rather than
 * paths, so they go on working after their file is renamed or removed. Changes made through
 * handles or paths first pass beginMutation, which counts them and raises the injected fault;
 * syncs carry the current version into the durable one. After a crash, reboot rebuilds the current
 * version from the durable one.
 */
#include "tests/support/MemoryFileSystem.h"

#include "platform/os/Exception.h"
#include "platform/os/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace korvane::test {
namespace {

class MemoryFile : public FileHandle {
public:
    MemoryFile(MemoryFileSystem& fs, std::shared_ptr<MemoryFileSystem::Node> node, bool writable)
        : fs_(fs), node_(std::move(node)), writable_(writable) {}
    ~MemoryFile() override {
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
        if (!fs_.beginMutation(&torn))
            return;
        // A torn write of 5 bytes stores the first 2, then throws below, once they are in place. A
        // gap between the old end and offset fills with zeros.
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
        // Takes in the whole file, including bytes written through other handles on the same node;
        // the file's name becomes durable separately, in syncFolder.
        if (fs_.beginMutation())
            node_->durable = node_->current;
    }
    bool tryLockByte(uint64_t position) override {
        auto it = node_->locks.find(position);
        if (it != node_->locks.end())
            return it->second == this;
        node_->locks[position] = this;
        return true;
    }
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
    std::shared_ptr<MemoryFileSystem::Node> node_;
    bool writable_;
};

[[noreturn]] void noSuchFile(const std::string& path) {
    throw EOSError("No such file '" + path + "'", ENOENT);
}

} // namespace

void MemoryFileSystem::injectFault(Fault fault, int callNumber) {
    fault_ = fault;
    // Turned into an absolute call count: with 5 calls made, callNumber 2 faults at the 7th. Zero
    // never matches, since calls_ is raised before the comparison.
    faultAt_ = callNumber == 0 ? 0 : calls_ + callNumber;
}

bool MemoryFileSystem::beginMutation(bool* torn) {
    if (crashed_)
        return false;
    ++calls_;
    if (calls_ != faultAt_)
        return true;
    // Cleared before throwing, so a fault strikes once and a retry of the failed operation goes
    // through.
    faultAt_ = 0;
    if (fault_ == Fault::Fail)
        throw EOSError("Simulated input/output error", EIO);
    crashed_ = true;
    // A torn write is let through with the crash flag already set, so the caller must throw after
    // its half. Callers that pass no torn crash here before changing anything.
    if (fault_ == Fault::TornCrash && torn) {
        *torn = true;
        return true;
    }
    throw SimulatedCrash{};
}

bool MemoryFileSystem::isWithin(const std::string& path, const std::string& folder) {
    return path == folder ||
           (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

bool MemoryFileSystem::reachable(const std::string& folder,
                                 const std::set<std::string>& folders) const {
    // Climbs until a folder that was never made here, which counts as present. With a and a/b both
    // made and a missing from folders, a/b is unreachable even if it is listed itself.
    for (std::string at = folder; madeFolders_.contains(at); at = folderOf(at))
        if (!folders.contains(at))
            return false;
    return true;
}

void MemoryFileSystem::reboot(const std::function<bool(const std::string&)>& keepUnsynced) {
    crashed_ = false;
    faultAt_ = 0;
    // A synced entry is lost when a folder above it was not synced: make d, create d/x and sync d
    // but not its parent, and both d and d/x go.
    std::erase_if(durableFolders_,
                  [&](const std::string& f) { return !reachable(folderOf(f), durableFolders_); });
    std::erase_if(durableNames_, [&](const auto& entry) {
        return !reachable(folderOf(entry.first), durableFolders_);
    });
    files_ = durableNames_;
    folders_ = durableFolders_;
    for (auto& [path, node] : files_) {
        if (!keepUnsynced(path))
            node->current = node->durable;
        // What survived becomes the synced state, so a second reboot cannot roll it back further.
        node->durable = node->current;
        node->locks.clear();
    }
}

void MemoryFileSystem::putDurable(const std::string& path, const std::vector<uint8_t>& bytes) {
    auto node = std::make_shared<Node>();
    node->current = node->durable = bytes;
    files_[path] = durableNames_[path] = node;
    // The folders go into all three sets: in madeFolders_ alone they would count as missing, and
    // the file with them.
    for (std::string folder = folderOf(path); folder != "." && folder != "/";
         folder = folderOf(folder)) {
        folders_.insert(folder);
        durableFolders_.insert(folder);
        madeFolders_.insert(folder);
    }
}

void MemoryFileSystem::putDurable(const std::string& path, const std::string& bytes) {
    putDurable(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

std::map<std::string, std::vector<uint8_t>> MemoryFileSystem::durableFiles() const {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& [path, node] : durableNames_)
        if (reachable(folderOf(path), durableFolders_))
            files[path] = node->durable;
    return files;
}

std::vector<uint8_t>& MemoryFileSystem::contents(const std::string& path) {
    auto it = files_.find(path);
    if (it == files_.end())
        noSuchFile(path);
    // A live reference into the node: edits through it bypass the call count and leave the durable
    // bytes alone, so a reboot that keeps nothing unsynced undoes them.
    return it->second->current;
}

void MemoryFileSystem::setReadOnly(const std::string& path, bool readOnly) {
    files_.at(path)->readOnly = readOnly;
}

std::unique_ptr<FileHandle> MemoryFileSystem::create(const std::string& path, FileShare,
                                                     unsigned mode) {
    ++nameChanges_;
    if (!beginMutation())
        throw SimulatedCrash{};
    auto node = std::make_shared<Node>();
    node->readOnly = (mode & 0200) == 0;
    // An existing file of that name gives way to a fresh empty node, while older handles keep the
    // old one. Until syncFolder, a reboot brings back the file last synced under this name.
    files_[path] = node;
    return std::make_unique<MemoryFile>(*this, node, true);
}

std::unique_ptr<FileHandle> MemoryFileSystem::createUnique(std::string& path) {
    // The last six characters of path are a placeholder: 12 gives 000012, and a longer number is
    // used in full. The chosen name goes back through path.
    const std::string stem = path.substr(0, path.size() - 6);
    do {
        const std::string number = std::to_string(++uniqueNames_);
        path = stem + std::string(6 - std::min<size_t>(6, number.size()), '0') + number;
    } while (files_.contains(path));
    return create(path, FileShare::Unlocked);
}

std::unique_ptr<FileHandle> MemoryFileSystem::open(const std::string& path, FileAccess access,
                                                   FileShare) {
    auto it = files_.find(path);
    if (it == files_.end())
        noSuchFile(path);
    if (access == FileAccess::ReadWrite && it->second->readOnly)
        throw EOSError("Access denied '" + path + "'", EACCES);
    return std::make_unique<MemoryFile>(*this, it->second, access == FileAccess::ReadWrite);
}

bool MemoryFileSystem::isFolder(const std::string& path) {
    if (!reachable(path, folders_))
        return false;
    if (folders_.contains(path))
        return true;
    return std::any_of(files_.begin(), files_.end(),
                       [&](const auto& entry) { return isWithin(folderOf(entry.first), path); });
}

bool MemoryFileSystem::isReadOnly(const std::string& path) {
    auto it = files_.find(path);
    return it != files_.end() && it->second->readOnly;
}

void MemoryFileSystem::remove(const std::string& path) {
    ++nameChanges_;
    if (beginMutation()) {
        // The removal reaches the durable names at once, with no folder sync needed; a missing
        // path is no error.
        files_.erase(path);
        durableNames_.erase(path);
    }
}

// Moves the entry from (a file, or a folder with all below it) to to.
void MemoryFileSystem::renameWithin(std::map<std::string, std::shared_ptr<Node>>& names,
                                    std::set<std::string>& folders, const std::string& from,
                                    const std::string& to) {
    const auto moved = [&](const std::string& path) { return to + path.substr(from.size()); };
    // Moved entries are gathered aside first, because inserting during the pass could bring a new
    // name under it and move it twice.
    std::map<std::string, std::shared_ptr<Node>> renamedNames;
    std::erase_if(names, [&](const auto& entry) {
        if (!isWithin(entry.first, from))
            return false;
        renamedNames[moved(entry.first)] = entry.second;
        return true;
    });
    for (auto& [path, node] : renamedNames)
        names[path] = node;
    std::set<std::string> renamedFolders;
    std::erase_if(folders, [&](const std::string& folder) {
        if (!isWithin(folder, from))
            return false;
        renamedFolders.insert(moved(folder));
        return true;
    });
    folders.insert(renamedFolders.begin(), renamedFolders.end());
    madeFolders_.insert(renamedFolders.begin(), renamedFolders.end());
}

void MemoryFileSystem::rename(const std::string& from, const std::string& to) {
    ++nameChanges_;
    if (!beginMutation())
        return;
    if (folders_.contains(from)) {
        renameWithin(files_, folders_, from, to);
        renameWithin(durableNames_, durableFolders_, from, to);
        durableFolders_.insert(to);
        return;
    }
    auto it = files_.find(from);
    if (it == files_.end())
        noSuchFile(from);
    // The node moves with its synced bytes unchanged: write 10 bytes to a new file, rename it
    // without sync, and after a reboot that keeps nothing unsynced the new name is there but
    // empty.
    files_[to] = it->second;
    files_.erase(from);
    durableNames_.erase(from);
    durableNames_[to] = files_[to];
}

void MemoryFileSystem::renameNoReplace(const std::string& from, const std::string& to) {
    if (files_.contains(to))
        throw EOSError("Cannot move '" + from + "' to '" + to + "': File exists", EEXIST);
    rename(from, to);
}

void MemoryFileSystem::syncFolder(const std::string& folder) {
    ++nameChanges_;
    if (!beginMutation())
        return;
    auto inFolder = [&](const std::string& name) { return folderOf(name) == folder; };
    // Names that left the folder since the last sync drop out before the current ones are added.
    // Deeper entries and file contents are untouched.
    std::erase_if(durableNames_, [&](const auto& entry) { return inFolder(entry.first); });
    for (const auto& [name, node] : files_)
        if (inFolder(name))
            durableNames_[name] = node;
    std::erase_if(durableFolders_, inFolder);
    for (const std::string& name : folders_)
        if (inFolder(name))
            durableFolders_.insert(name);
}

std::vector<std::string> MemoryFileSystem::listFolder(const std::string& folder) {
    std::vector<std::string> names;
    if (!reachable(folder, folders_))
        return names;
    const auto add = [&](const std::string& path) {
        if (folderOf(path) == folder)
            names.push_back(path.substr(folder.size() + 1));
    };
    for (const auto& [path, node] : files_)
        add(path);
    for (const std::string& path : folders_)
        add(path);
    return names;
}

void MemoryFileSystem::makeFolder(const std::string& path) {
    if (folders_.contains(path))
        return;
    ++nameChanges_;
    if (!beginMutation())
        return;
    // A folder already there used up no call number. A new one stays out of durableFolders_ until
    // its parent is synced.
    folders_.insert(path);
    madeFolders_.insert(path);
}

void MemoryFileSystem::removeFolder(const std::string& path) {
    ++nameChanges_;
    if (!beginMutation())
        return;
    const auto below = [&](const std::string& name) {
        return name != path && isWithin(name, path);
    };
    if (std::any_of(files_.begin(), files_.end(), [&](const auto& e) { return below(e.first); }) ||
        std::any_of(folders_.begin(), folders_.end(), below))
        throw EOSError("Cannot remove the folder '" + path + "': not empty", ENOTEMPTY);
    // The path stays in madeFolders_, which is how reachable knows the folder is gone.
    folders_.erase(path);
    durableFolders_.erase(path);
}

uint64_t MemoryFileSystem::fileSize(const std::string& path) {
    return contents(path).size();
}

void MemoryFileSystem::copyMode(const std::string& from, const std::string& to) {
    if (!beginMutation())
        return;
    // Modes have no durable copy, so the change survives a reboot without a sync; at() throws
    // std::out_of_range for a missing name.
    files_.at(to)->readOnly = files_.at(from)->readOnly;
}

} // namespace korvane::test
