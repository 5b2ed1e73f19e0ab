#pragma once

#include "legacy/tables/ContainerFiles.h"
#include "legacy/tables/InnerFiles.h"

#include <string>

namespace korvane::migrava {

// Legacy container files as the conversion opens them. The user's own file is only ever
// opened for reading: it may be the only copy of the old data, and a conversion must leave
// it exactly as it was. The one file opened for writing is the working copy that the module
// made for an upgrade of an older layout.
class TLegacyFileStore : public legacy::ContainerStore {
public:
    // The file that may be opened for writing from now on; empty for none.
    void SetWritableFile(const std::string& fileName) { writableFile_ = fileName; }

    bool exists(const std::string& fileName) override;
    // Throws when the file is missing, rather than creating an empty container in its place.
    // Legacy files are always on disk here.
    legacy::OpenedContainer open(const std::string& fileName, const std::string& password,
                                 bool inMemory) override;

private:
    legacy::SingleFileContainerStore writable_;
    std::string writableFile_;
};

} // namespace korvane::migrava
