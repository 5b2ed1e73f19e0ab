#pragma once

#include "legacy/tables/ContainerFiles.h"
#include "legacy/tables/ReadOnlyContainerStore.h"

#include <string>

namespace korvane::migrava {

// Legacy container files as the conversion opens them. The user's own file is only ever
// opened for reading: it may be the only copy of the old data, and a conversion must leave
// it exactly as it was. The one file opened for writing is the working copy that the module
// made for an upgrade of an older layout.
class TLegacyFileStore : public legacy::ReadOnlyContainerStore {
public:
    explicit TLegacyFileStore(FileSystem& fs = osFileSystem())
        : ReadOnlyContainerStore(fs), writable_(fs), fs_(fs) {}

    // The file that may be opened for writing from now on; empty for none.
    void SetWritableFile(const std::string& fileName) { writableFile_ = fileName; }

    legacy::OpenedContainer open(const std::string& fileName, std::string_view password,
                                 bool inMemory) override;

private:
    legacy::SingleFileContainerStore writable_;
    std::string writableFile_;
    FileSystem& fs_;
};

} // namespace korvane::migrava
