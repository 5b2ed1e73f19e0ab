#pragma once

#include "legacy/SingleFileSystem.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::legacy {

class TPlainFileSystem;

// An inner file opened through the adapter; closes itself when destroyed, which must happen
// before the adapter goes.
class TPlainFile {
public:
    ~TPlainFile();
    TPlainFile(const TPlainFile&) = delete;
    TPlainFile& operator=(const TPlainFile&) = delete;

    int64_t Read(void* buffer, int64_t count);
    int64_t Write(const void* buffer, int64_t count);
    // Origin 0 begin, 1 current, 2 end; the new position or -1.
    int64_t Seek(int64_t offset, int origin);
    int64_t Size() const;
    bool SetSize(int64_t size);
    const std::string& Name() const { return name_; }

private:
    friend class TPlainFileSystem;
    TPlainFile(TPlainFileSystem& owner, std::string name, int handle);

    TPlainFileSystem& owner_;
    std::string name_;
    int handle_;
};

// What the legacy table layer sees of a container: named inner files. An inner file can be
// open only once through the adapter.
class TPlainFileSystem {
public:
    explicit TPlainFileSystem(std::shared_ptr<TSingleFileSystem> container);
    TPlainFileSystem(const TPlainFileSystem&) = delete;
    TPlainFileSystem& operator=(const TPlainFileSystem&) = delete;

    struct OpenOptions {
        bool Create = false;
        bool ReadOnly = false;
        bool Exclusive = true;
    };
    // Raises "TPlainFileSystem.OpenFile - File "<name>" is already open.", "Cannot open file
    // "<name>"" or "Cannot create file "<name>"". A read-write open that fails is tried again
    // read-only before giving up.
    std::unique_ptr<TPlainFile> OpenFile(const std::string& name, const OpenOptions& options);
    bool DeleteFile(const std::string& name);
    bool RenameFile(const std::string& oldName, const std::string& newName);
    bool FileExists(const std::string& name) const;
    // Names of the inner files in the root whose extension is `extension` (with its dot).
    std::vector<std::string> ListFiles(const std::string& extension) const;

    TSingleFileSystem& Container() { return *container_; }

private:
    friend class TPlainFile;
    struct CaseInsensitiveLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };

    std::shared_ptr<TSingleFileSystem> container_;
    std::set<std::string, CaseInsensitiveLess> openNames_;
};

// Opens a container once per process and file system: a second request for the same file
// gets the same open container, provided its password opens it. Raises what opening raises.
std::shared_ptr<TSingleFileSystem> openSharedContainer(const std::string& fileName, uint16_t mode,
                                                       std::string_view password,
                                                       FileSystem& fs = osFileSystem());

} // namespace korvane::legacy
