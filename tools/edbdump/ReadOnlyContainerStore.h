#pragma once

#include "legacy/tables/InnerFiles.h"

#include <string>

namespace korvane::edbdump {

// Container files on disk, opened only for reading: a dump must leave the user's file exactly
// as it was (no index file written back, no table brought to a newer version).
class ReadOnlyContainerStore : public legacy::ContainerStore {
public:
    bool exists(const std::string& fileName) override;
    // Throws when the file is missing instead of creating an empty container.
    legacy::OpenedContainer open(const std::string& fileName, const std::string& password,
                                 bool inMemory) override;
};

} // namespace korvane::edbdump
