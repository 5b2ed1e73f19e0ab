#include "migrava/LegacyFileStore.h"

#include "platform/os/FileSystem.h"

namespace korvane::migrava {

legacy::OpenedContainer TLegacyFileStore::open(const std::string& fileName,
                                               std::string_view password, bool inMemory) {
    if (!writableFile_.empty() && fileName == writableFile_ && fs_.exists(fileName))
        return writable_.open(fileName, password, false);
    return ReadOnlyContainerStore::open(fileName, password, inMemory);
}

} // namespace korvane::migrava
