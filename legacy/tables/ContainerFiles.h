#pragma once

#include "legacy/PlainFileSystem.h"
#include "legacy/tables/InnerFiles.h"
#include "legacy/tables/MemoryInnerFiles.h"

#include <memory>
#include <string>
#include <string_view>

namespace korvane::legacy {

// The inner files of a legacy container file, through the plain-file-system adapter.
class ContainerInnerFiles : public InnerFileSystem {
public:
    explicit ContainerInnerFiles(std::shared_ptr<TSingleFileSystem> container);

    bool readOnly() const override;
    bool exists(const std::string& name) override;
    std::unique_ptr<InnerFile> open(const std::string& name, bool writable) override;
    std::unique_ptr<InnerFile> create(const std::string& name) override;
    bool remove(const std::string& name) override;
    bool rename(const std::string& from, const std::string& to) override;
    std::vector<std::string> list(const std::string& extension) override;

private:
    std::shared_ptr<TSingleFileSystem> container_;
    TPlainFileSystem plain_;
};

// Container files on disk, shared between the database components that name the same file.
// A missing file becomes a new container under the password; a file that cannot be opened
// for writing, or carries the read-only attribute, is opened read-only. In-memory
// databases live in this store's memory for as long as it does.
class SingleFileContainerStore : public ContainerStore {
public:
    explicit SingleFileContainerStore(FileSystem& fs = osFileSystem()) : fs_(fs) {}

    bool exists(const std::string& fileName) override;
    OpenedContainer open(const std::string& fileName, std::string_view password,
                         bool inMemory) override;

private:
    FileSystem& fs_;
    MemoryContainerStore memory_;
};

} // namespace korvane::legacy
