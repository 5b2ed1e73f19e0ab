#pragma once

#include "FileSystem.h"

#include <string>
#include <string_view>

namespace korvane {

// All of from written to to from its start, a piece at a time, so that copying a large file
// never holds it whole in memory (and a test can cut the copy between two pieces).
void copyInPieces(FileHandle& from, FileHandle& to);

// The whole file at path. It is read without taking a share lock, beside whoever holds it.
std::string readWholeFile(const std::string& path, FileSystem& fs = osFileSystem());

// Replaces target by bytes: they are written to a temporary file beside target (target's
// name + ".part", created with mode), synced, and renamed over target durably. A crash at
// any point leaves target as it was or with all of bytes, never part of them. A failure
// removes the temporary file and passes the error on; target is untouched.
void replaceFileWith(const std::string& target, std::string_view bytes, unsigned mode = 0600,
                     FileSystem& fs = osFileSystem());

// The same with a copy of source, which keeps the source's read-only attribute. The copy
// is read a piece at a time, so that copying a large file never holds it whole in memory.
void replaceFileWithCopy(const std::string& source, const std::string& target,
                         FileSystem& fs = osFileSystem());

// The same with a copy of source created with mode.
void replaceFileWithCopy(const std::string& source, const std::string& target, unsigned mode,
                         FileSystem& fs);

} // namespace korvane
