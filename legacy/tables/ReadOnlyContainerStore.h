#pragma once

#include "legacy/tables/InnerFiles.h"
#include "platform/os/FileSystem.h"

#include <string>
#include <string_view>

namespace korvane::legacy {

// Container files on disk, opened only for reading: a dump or a conversion must leave the
// user's file exactly as it was (no index file written back, no table brought to a newer
// version).
class ReadOnlyContainerStore : public ContainerStore {
public:
    explicit ReadOnlyContainerStore(FileSystem& fs = osFileSystem()) : fs_(fs) {}

    bool exists(const std::string& fileName) override;
    // Throws when the file is missing instead of creating an empty container.
    OpenedContainer open(const std::string& fileName, std::string_view password,
                         bool inMemory) override;

private:
    FileSystem& fs_;
};

} // namespace korvane::legacy
