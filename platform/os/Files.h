#pragma once

#include "File.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// File-system services the programs use, named as they are used. Paths are UTF-8.
// Functions returning bool report failure that way, as the callers expect; the others
// throw EOSError.

bool fileExists(const std::string& path);
bool directoryExists(const std::string& path);
// The stamp of the file path names (following links); none when there is none.
std::optional<FileStamp> fileStampOf(const std::string& path);
// Up to limit bytes from the start of the file; none when it cannot be opened or read.
std::optional<std::string> readFileStart(const std::string& path, size_t limit);

// Copies source over target, replacing target if it exists.
bool copyFileReplacing(const std::string& source, const std::string& target);
bool deleteFile(const std::string& path);
// Renames within a volume, moves between volumes; an existing target is replaced.
bool moveFile(const std::string& source, const std::string& target);

// The folder part of path, without its trailing separator ("." for a bare name).
std::string folderOf(const std::string& path);
// Makes the names in folder durable: a file created, renamed or removed there stays so
// after a crash only once its folder is synced.
void syncFolder(const std::string& folder);

// Read-only attribute. Linux has none: a file counts as read-only when nobody may write
// it (no write permission bit); setting it clears all write bits, clearing it gives the
// owner write permission back.
bool isReadOnly(const std::string& path);
// Gives target the permission bits of source (a copy that replaces its original keeps them).
void copyFileMode(const std::string& source, const std::string& target);
void setReadOnly(const std::string& path, bool readOnly);

uint64_t fileSize(const std::string& path);
// Bytes free to an unprivileged user on the volume that holds path.
uint64_t freeSpace(const std::string& path);

// Folder for temporary files, with its trailing separator.
std::string tempFolder();
// Folder of the running executable, with its trailing separator.
std::string programFolder();

std::string includeTrailingSeparator(const std::string& folder);

} // namespace korvane
