#pragma once

#include <string>

namespace korvane {

// Puts contents in place of the file at path so that a crash at any moment leaves either
// the old file or the new one whole: the bytes go to a temporary file beside it, which is
// synced and renamed over the old name, and then the folder is synced. A replaced file
// keeps its permission bits; a new one is made 0600. Throws EOSError; on failure the old
// file is untouched and no temporary file stays behind.
void replaceFileContents(const std::string& path, const std::string& contents);

} // namespace korvane
