#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvane::fuzz {

// A file of this process in the temporary folder, rewritten for every input and removed
// at exit; names differ per process so parallel runs do not meet.
std::string scratchPath(const std::string& name);
void writeScratch(const std::string& path, const uint8_t* data, size_t size);

} // namespace korvane::fuzz
