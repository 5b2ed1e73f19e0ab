#pragma once

#include "platform/os/FileSystem.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace korvane::test {

// Thrown where the machine "loses power". Deliberately no std::exception, so that no
// error handling in the code under test can catch it and carry on.
struct SimulatedCrash {};

// A file system in memory that knows which bytes and which names have been synced. A test
// can make the k-th mutating call (write, resize, sync, create, remove, rename, mode copy,
// folder sync, or making or removing a folder) fail with an I/O error or cut the power
// there, optionally after writing only half of that call's bytes (a torn write). After a
// crash every further change is ignored until reboot(), which brings back the synced state
// of each file or keeps what was written to it, as the test asks; a name created since its
// folder was last synced is gone. Folders need not be made: a path names a file in a folder
// that counts as there unless it was made here and is not there any more.
class MemoryFileSystem : public FileSystem {
public:
    enum class Fault { Fail, Crash, TornCrash };

    // The callNumber-th mutating call from now faults; 0 clears the fault.
    void injectFault(Fault fault, int callNumber);
    void clearFault() { faultAt_ = 0; }
    int mutatingCalls() const { return calls_; }
    // The calls among them that make, remove or rename a file or a folder, or sync a folder.
    int nameChanges() const { return nameChanges_; }
    bool crashed() const { return crashed_; }
    // Unsynced writes survive in the files named, and are lost in the others.
    void reboot(const std::function<bool(const std::string& path)>& keepUnsynced =
                    [](const std::string&) { return false; });

    // A file (and the folders above it) as if written and synced long ago.
    void putDurable(const std::string& path, const std::vector<uint8_t>& bytes);
    void putDurable(const std::string& path, const std::string& bytes);
    // Every file a reboot now would keep, with its synced bytes: what putDurable makes
    // another file system from.
    std::map<std::string, std::vector<uint8_t>> durableFiles() const;
    // The bytes of a file as they are now; tests damage files through this.
    std::vector<uint8_t>& contents(const std::string& path);
    std::string text(const std::string& path) {
        return {contents(path).begin(), contents(path).end()};
    }
    // Not a mutating call: tests set files up with it.
    void setReadOnly(const std::string& path, bool readOnly) override;

    // The read-only attribute is the only mode a file here has: given by mode's owner
    // write bit.
    std::unique_ptr<FileHandle> create(const std::string& path, FileShare share,
                                       unsigned mode = 0600) override;
    std::unique_ptr<FileHandle> open(const std::string& path, FileAccess access,
                                     FileShare share) override;
    // Names made one after another: ...000001, ...000002 and so on, skipping names in use.
    std::unique_ptr<FileHandle> createUnique(std::string& path) override;
    bool exists(const std::string& path) override { return files_.count(path) > 0; }
    // A folder made here, or one that files lie in.
    bool isFolder(const std::string& path) override;
    bool isReadOnly(const std::string& path) override;
    void remove(const std::string& path) override;
    void rename(const std::string& from, const std::string& to) override;
    // A file's rename that refuses a name in use (the refusal changes nothing, so is no call).
    void renameNoReplace(const std::string& from, const std::string& to) override;
    void syncFolder(const std::string& folder) override;
    std::vector<std::string> listFolder(const std::string& folder) override;
    void makeFolder(const std::string& path) override;
    void removeFolder(const std::string& path) override;
    // Files here are no files of the machine.
    std::optional<FileStamp> stampOf(const std::string&) override { return std::nullopt; }
    uint64_t fileSize(const std::string& path) override;
    // Room enough for anything.
    uint64_t freeSpaceBeside(const std::string&) override { return UINT64_MAX; }
    void copyMode(const std::string& from, const std::string& to) override;

    struct Node {
        std::vector<uint8_t> current;
        std::vector<uint8_t> durable;
        bool readOnly = false;
        std::map<uint64_t, const void*> locks;
    };
    // Counts one mutating call; false when it must be skipped (crashed). Throws at the
    // injected call, except that a write (torn given) is told to write half and then throw.
    bool beginMutation(bool* torn = nullptr);

private:
    // Whether path is folder or lies below it.
    static bool isWithin(const std::string& path, const std::string& folder);
    // Whether files in folder are there: it was never made here, or it and the folders
    // above it are in folders.
    bool reachable(const std::string& folder, const std::set<std::string>& folders) const;
    void renameWithin(std::map<std::string, std::shared_ptr<Node>>& names,
                      std::set<std::string>& folders, const std::string& from,
                      const std::string& to);

    std::map<std::string, std::shared_ptr<Node>> files_;
    // The names as the folders were last synced.
    std::map<std::string, std::shared_ptr<Node>> durableNames_;
    std::set<std::string> folders_, durableFolders_;
    // Every folder ever made here.
    std::set<std::string> madeFolders_;
    int calls_ = 0;
    int nameChanges_ = 0;
    int faultAt_ = 0;
    int uniqueNames_ = 0;
    Fault fault_ = Fault::Fail;
    bool crashed_ = false;
};

} // namespace korvane::test
