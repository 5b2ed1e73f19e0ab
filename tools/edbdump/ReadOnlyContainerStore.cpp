/*
 * Gives the legacy layer access to container files on disk through a shared container opened in
 * read-only mode.
 */
#include "tools/edbdump/ReadOnlyContainerStore.h"

#include "legacy/PlainFileSystem.h"
#include "legacy/tables/ContainerFiles.h"
#include "platform/os/Exception.h"
#include "platform/os/Files.h"

#include <memory>

namespace korvane::edbdump {

bool ReadOnlyContainerStore::exists(const std::string& fileName) {
    return fileExists(fileName);
}

// The unnamed last parameter, inMemory in the header, is ignored. The inner files share ownership
// of the container, which therefore outlives this call.
legacy::OpenedContainer ReadOnlyContainerStore::open(const std::string& fileName,
                                                     const std::string& password, bool) {
    if (!fileExists(fileName)) {
        throw Exception("File \"" + fileName + "\" does not exist.");
    }
    auto container =
        legacy::openSharedContainer(fileName, legacy::fmOpenContainerReadOnly, password);
    return {std::make_shared<legacy::ContainerInnerFiles>(container), container->Encrypted()};
}

} // namespace korvane::edbdump
