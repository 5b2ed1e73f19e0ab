#pragma once

#include "legacy/tables/InnerFiles.h"
#include "platform/os/Secret.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::legacy {

// Inner files held in memory, with the container's rules: names without case, one open
// at a time, no delete or rename of an open file. Tests build and inspect tables with it;
// an in-memory database uses it as its container.
class MemoryInnerFileSystem : public InnerFileSystem {
public:
    explicit MemoryInnerFileSystem(bool readOnly = false) : readOnly_(readOnly) {}

    bool readOnly() const override { return readOnly_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool exists(const std::string& name) override;
    std::unique_ptr<InnerFile> open(const std::string& name, bool writable) override;
    std::unique_ptr<InnerFile> create(const std::string& name) override;
    bool remove(const std::string& name) override;
    bool rename(const std::string& from, const std::string& to) override;
    std::vector<std::string> list(const std::string& extension) override;

    // Direct access to a file's bytes, for tests that build or damage files by hand.
    std::vector<unsigned char>& bytes(const std::string& name);
    void put(const std::string& name, std::vector<unsigned char> bytes);

    struct Entry {
        std::string name;
        std::vector<unsigned char> data;
        bool open = false;
    };

private:
    std::map<std::string, std::shared_ptr<Entry>> files_; // by lower-case name
    bool readOnly_;
};

// Containers held in memory by file name, each under the password it was created with.
// Opening with another password fails like a wrong password on disk.
class MemoryContainerStore : public ContainerStore {
public:
    bool exists(const std::string& fileName) override;
    OpenedContainer open(const std::string& fileName, std::string_view password,
                         bool inMemory) override;

    // Adds a container as if a file of that name existed on disk.
    std::shared_ptr<MemoryInnerFileSystem> add(const std::string& fileName,
                                               std::string_view password);
    std::shared_ptr<MemoryInnerFileSystem> files(const std::string& fileName);

private:
    struct Container {
        std::shared_ptr<MemoryInnerFileSystem> files;
        SecretString password;
    };
    std::map<std::string, Container> containers_;
};

} // namespace korvane::legacy
