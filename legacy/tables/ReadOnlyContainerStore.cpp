#include "legacy/tables/ReadOnlyContainerStore.h"

#include "legacy/PlainFileSystem.h"
#include "legacy/tables/ContainerFiles.h"
#include "platform/os/Exception.h"

#include <memory>

namespace korvane::legacy {

bool ReadOnlyContainerStore::exists(const std::string& fileName) {
    return fs_.exists(fileName);
}

OpenedContainer ReadOnlyContainerStore::open(const std::string& fileName, std::string_view password,
                                             bool) {
    if (!fs_.exists(fileName)) {
        throw Exception("File \"" + fileName + "\" does not exist.");
    }
    auto container = openSharedContainer(fileName, fmOpenContainerReadOnly, password, fs_);
    return {std::make_shared<ContainerInnerFiles>(container), container->Encrypted()};
}

} // namespace korvane::legacy
