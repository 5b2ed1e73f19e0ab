/*
 * Simulates a disk that loses power at a chosen operation, so that backup code can be tried
 * against a stop at each of its steps. Folders and files form a tree of shared nodes, each with a
 * live state and a durable one. Changing calls pass through step() first, then touch the live
 * state; syncs copy it to the durable one. After the Crash, recover() rebuilds the live tree from
 * what was durable.
 */
#pragma once

#include "platform/os/BackupFolderOps.h"

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <variant>

namespace korvane::test {

// Derives from runtime_error, as do the disk's own complaints such as a missing folder: catch
// Crash first to tell them apart.
struct Crash : std::runtime_error {
    Crash() : std::runtime_error("crash") {}
};

// A disk in memory that keeps, apart from what programs see, what a power cut would leave:
// each file's contents as last synced, and each folder's names as at its last sync. The
// crashAt-th operation that changes something (create, write, sync, rename, folder sync,
// remove, make or remove a folder) does not happen: the machine stops there, and every
// call after it fails. crashAt 0 never crashes.
class CrashingDisk : public BackupFolderOps {
public:
    explicit CrashingDisk(int crashAt) : crashAt_(crashAt) {}

    // A file (and its folders) as if written and synced long ago.
    void putDurable(const std::string& path, const std::string& bytes) {
        auto file = std::make_shared<FileNode>(FileNode{bytes, bytes});
        Folder& parent = folderMadeDurable(parentOf(path));
        // Both maps share one node, so later writes show at once but leave its synced bytes alone
        // until a sync.
        parent.names[nameOf(path)] = parent.durable[nameOf(path)] = file;
    }
    // The power comes back: the disk as it holds it, and nothing crashes any more.
    void recover() {
        recover(root_);
        crashed_ = false;
        // calls_ runs on, but is at least 1 when compared, so 0 cannot match.
        crashAt_ = 0;
    }
    // Every file the disk holds for good, by path, with its synced contents: what putDurable
    // makes another disk from.
    std::map<std::string, std::string> durableFiles() const {
        // Works on a crashed disk too. Folders without durable files leave no trace in the result.
        std::map<std::string, std::string> files;
        collectDurable(root_, "", files);
        return files;
    }

    bool crashed() const { return crashed_; }
    // Gives the live bytes, synced or not, and unlike readAll also answers after a crash.
    std::string contents(const std::string& path) const { return fileAt(path).data; }

    std::string readAll(const std::string& path) override {
        failIfCrashed();
        return fileAt(path).data;
    }
    std::unique_ptr<Writer> create(const std::string& path, unsigned) override {
        step();
        // A fresh node, even for a name in use: the old file's node stays in the durable names, so
        // a crash before the folder's sync brings back its old contents.
        auto file = std::make_shared<FileNode>();
        folderAt(parentOf(path)).names[nameOf(path)] = file;
        return std::make_unique<FileWriter>(*this, file);
    }
    void rename(const std::string& from, const std::string& to) override {
        step();
        Folder& source = folderAt(parentOf(from));
        // Copied before the erase, so the node outlives its old name. A missing name throws
        // out_of_range.
        const auto entry = source.names.at(nameOf(from));
        source.names.erase(nameOf(from));
        folderAt(parentOf(to)).names[nameOf(to)] = entry;
    }
    void syncFolder(const std::string& folder) override {
        step();
        Folder& synced = folderAt(folder);
        // Keeps names only, not contents: a file created but never synced itself comes back empty.
        // After a move between folders both need this; with only the target synced, a crash leaves
        // the file under both names.
        synced.durable = synced.names;
    }
    void remove(const std::string& path) override {
        step();
        folderAt(parentOf(path)).names.erase(nameOf(path));
    }
    bool isReadOnly(const std::string&) override { return false; }

    bool fileExists(const std::string& path) override {
        failIfCrashed();
        const Folder* parent = findFolder(parentOf(path));
        return parent && parent->names.contains(nameOf(path)) &&
               std::holds_alternative<FilePtr>(parent->names.at(nameOf(path)));
    }
    std::vector<std::string> listFolder(const std::string& folder) override {
        failIfCrashed();
        std::vector<std::string> names;
        if (const Folder* listed = findFolder(folder))
            for (const auto& [name, entry] : listed->names)
                names.push_back(name);
        return names;
    }
    void makeFolder(const std::string& path) override {
        // An existing folder changes nothing and is not counted, so it does not shift which
        // operation crashAt hits.
        if (findFolder(path)) {
            failIfCrashed();
            return;
        }
        step();
        folderAt(parentOf(path)).names[nameOf(path)] = std::make_shared<Folder>();
    }
    void removeFolder(const std::string& path) override {
        step();
        // Looks at the live names only; the refused call has already counted as an operation.
        if (!folderAt(path).names.empty())
            throw std::runtime_error("folder not empty: " + path);
        folderAt(parentOf(path)).names.erase(nameOf(path));
    }

private:
    struct FileNode {
        std::string data, synced;
    };
    // Declared ahead because Entry points to a Folder and a Folder holds entries.
    struct Folder;
    using FilePtr = std::shared_ptr<FileNode>;
    using Entry = std::variant<FilePtr, std::shared_ptr<Folder>>;
    struct Folder {
        std::map<std::string, Entry> names, durable;
    };

    // Holds the node, not the path, so writes still reach a file renamed or removed meanwhile. The
    // disk must outlive its writers.
    class FileWriter : public Writer {
    public:
        FileWriter(CrashingDisk& disk, FilePtr file) : disk_(disk), file_(std::move(file)) {}
        void write(std::string_view bytes) override {
            disk_.step();
            file_->data.append(bytes);
        }
        void sync() override {
            disk_.step();
            file_->synced = file_->data;
        }

    private:
        CrashingDisk& disk_;
        FilePtr file_;
    };

    // "a/b/c" gives "a/b"; a bare "c" gives the empty path, which findFolder takes as the root.
    static std::string parentOf(const std::string& path) {
        return std::filesystem::path(path).parent_path().string();
    }
    static std::string nameOf(const std::string& path) {
        return std::filesystem::path(path).filename().string();
    }

    const Folder* findFolder(const std::string& path) const {
        const Folder* folder = &root_;
        // Goes down one part at a time; the leading "/" of an absolute path is itself a name in
        // the root. A missing part, or a file in the way, gives null.
        for (const auto& part : std::filesystem::path(path)) {
            const auto found = folder->names.find(part.string());
            if (found == folder->names.end() ||
                !std::holds_alternative<std::shared_ptr<Folder>>(found->second))
                return nullptr;
            folder = std::get<std::shared_ptr<Folder>>(found->second).get();
        }
        return folder;
    }
    Folder& folderAt(const std::string& path) {
        const Folder* folder = findFolder(path);
        if (!folder)
            throw std::runtime_error("no folder " + path);
        // The const comes only from sharing findFolder; the folders themselves are not const.
        return const_cast<Folder&>(*folder);
    }
    const FileNode& fileAt(const std::string& path) const {
        const Folder* parent = findFolder(parentOf(path));
        if (!parent || !parent->names.contains(nameOf(path)))
            throw std::runtime_error("no file " + path);
        return *std::get<FilePtr>(parent->names.at(nameOf(path)));
    }
    Folder& folderMadeDurable(const std::string& path) {
        Folder* folder = &root_;
        for (const auto& part : std::filesystem::path(path)) {
            // A new name starts as a null file pointer, the variant's first alternative, so the
            // check below replaces it with a folder.
            auto& entry = folder->names[part.string()];
            if (!std::holds_alternative<std::shared_ptr<Folder>>(entry))
                entry = std::make_shared<Folder>();
            // Only this name becomes durable; others in the folder keep waiting for a sync.
            folder->durable[part.string()] = entry;
            folder = std::get<std::shared_ptr<Folder>>(entry).get();
        }
        return *folder;
    }
    static void recover(Folder& folder) {
        // Names made since the last sync vanish with all below them, even synced files. Kept
        // folders then go back to their own last sync.
        folder.names = folder.durable;
        for (auto& [name, entry] : folder.names) {
            if (auto* file = std::get_if<FilePtr>(&entry))
                (*file)->data = (*file)->synced;
            else
                recover(*std::get<std::shared_ptr<Folder>>(entry));
        }
    }

    static void collectDurable(const Folder& folder, const std::string& path,
                               std::map<std::string, std::string>& files) {
        for (const auto& [name, entry] : folder.durable) {
            const std::string at = path.empty() ? name : path + "/" + name;
            if (const auto* file = std::get_if<FilePtr>(&entry))
                files[at] = (*file)->synced;
            else
                collectDurable(*std::get<std::shared_ptr<Folder>>(entry), at, files);
        }
    }

    void failIfCrashed() const {
        if (crashed_)
            throw Crash();
    }
    void step() {
        // Callers change nothing before this returns. With crashAt 3, two operations happen and
        // the third throws; from then on crashed_ alone decides and the count stands still.
        if (crashed_ || ++calls_ == crashAt_) {
            crashed_ = true;
            throw Crash();
        }
    }

    int crashAt_;
    int calls_ = 0;
    bool crashed_ = false;
    // Has no parent whose sync could keep it, but its own names still need syncFolder("").
    Folder root_;
};

} // namespace korvane::test
