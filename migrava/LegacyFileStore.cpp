#include "migrava/LegacyFileStore.h"

#include "legacy/PlainFileSystem.h"
#include "platform/os/Exception.h"
#include "platform/os/Files.h"

#include <memory>

namespace korvane::migrava {

bool TLegacyFileStore::exists(const std::string& fileName) {
    return fileExists(fileName);
}

legacy::OpenedContainer TLegacyFileStore::open(const std::string& fileName,
                                               const std::string& password, bool) {
    if (!fileExists(fileName)) {
        throw Exception("File \"" + fileName + "\" does not exist.");
    }
    if (!writableFile_.empty() && fileName == writableFile_) {
        return writable_.open(fileName, password, false);
    }
    auto container =
        legacy::openSharedContainer(fileName, legacy::fmOpenContainerReadOnly, password);
    return {std::make_shared<legacy::ContainerInnerFiles>(container), container->Encrypted()};
}

} // namespace korvane::migrava
