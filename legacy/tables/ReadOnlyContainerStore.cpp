/*
 * Opens disk containers through openSharedContainer in read-only mode and presents their contents
 * as an InnerFileSystem, along with whether they are encrypted.
 */
#include "legacy/tables/ReadOnlyContainerStore.h"

#include "legacy/PlainFileSystem.h"
#include "legacy/tables/ContainerFiles.h"
#include "platform/os/Exception.h"
#include "platform/os/Files.h"

#include <memory>

namespace korvane::legacy {

bool ReadOnlyContainerStore::exists(const std::string& fileName) {
    return fileExists(fileName);
}

OpenedContainer ReadOnlyContainerStore::open(const std::string& fileName,
                                             const std::string& password, bool) {
    // Tested first so that a missing file ends here, before openSharedContainer is asked for it.
    if (!fileExists(fileName)) {
        throw Exception("File \"" + fileName + "\" does not exist.");
    }
    auto container = openSharedContainer(fileName, fmOpenContainerReadOnly, password);
    return {std::make_shared<ContainerInnerFiles>(container), container->Encrypted()};
}

} // namespace korvane::legacy
