#pragma once

#include "platform/os/FileSystem.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvane::engine::test {

// Thrown where the machine "loses power". Deliberately no std::exception, so that no
// error handling in the engine can catch it and carry on.
struct SimulatedCrash {};

// A file system in memory that knows which bytes and which names have been synced. A test
// can make the k-th mutating call (write, resize, sync, create, remove, rename, mode copy or
// folder sync) fail with an I/O error or cut the power there, optionally after writing only
// half of that call's bytes (a torn write). After a crash every further change is ignored
// until reboot(), which brings back the synced state of each file or keeps what was written
// to it, as the test asks; a file created since its folder was last synced is gone.
class MemoryFileSystem : public FileSystem {
public:
    enum class Fault { Fail, Crash, TornCrash };

    void injectFault(Fault fault, int callNumber);
    void clearFault() { faultAt_ = 0; }
    int mutatingCalls() const { return calls_; }
    // The calls among them that make, remove or rename a file, or sync a folder.
    int nameChanges() const { return nameChanges_; }
    bool crashed() const { return crashed_; }
    // Unsynced writes survive in the files named, and are lost in the others.
    void reboot(const std::function<bool(const std::string& path)>& keepUnsynced);
    // The bytes of a file as they are now; tests damage files through this.
    std::vector<uint8_t>& contents(const std::string& path);
    void setReadOnly(const std::string& path, bool readOnly);

    std::unique_ptr<FileHandle> create(const std::string& path, FileShare share) override;
    std::unique_ptr<FileHandle> open(const std::string& path, FileAccess access,
                                     FileShare share) override;
    bool exists(const std::string& path) override { return files_.count(path) > 0; }
    bool isReadOnly(const std::string& path) override;
    void remove(const std::string& path) override;
    void rename(const std::string& from, const std::string& to) override;
    void syncFolderOf(const std::string& path) override;
    // Files here are no files of the machine.
    std::optional<FileStamp> stampOf(const std::string&) override { return std::nullopt; }
    uint64_t fileSize(const std::string& path) override;
    // Room enough for anything.
    uint64_t freeSpaceBeside(const std::string&) override { return UINT64_MAX; }
    // The read-only attribute is the only mode a file here has.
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
    std::map<std::string, std::shared_ptr<Node>> files_;
    // The names as the folders were last synced.
    std::map<std::string, std::shared_ptr<Node>> durableNames_;
    int calls_ = 0;
    int nameChanges_ = 0;
    int faultAt_ = 0;
    Fault fault_ = Fault::Fail;
    bool crashed_ = false;
};

} // namespace korvane::engine::test
