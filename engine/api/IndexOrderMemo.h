#pragma once

#include "platform/os/File.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace korvane::engine {

// A writable open checks that the file's text indexes follow the collation in force
// (IndexCollation.h), which reads every index entry: far more work than the open itself.
// The memo remembers, outside the file, that a file was in order, so that opening it again,
// unchanged and under the same collation, skips the check. A file counts as unchanged while
// the system's stamp of it (device, inode, size, time of last write) and the commit count in
// its header are those remembered: any write, by any program, or a copy put in its place
// changes them. A memo lost or unreadable only costs a check.

// The folder memos are kept in; empty (the default) keeps none, and every writable open
// checks.
void setIndexOrderMemoFolder(const std::string& folder);

// Keeps memos in the user's cache folder, as the programs do; none when it cannot be made.
void useUserIndexOrderMemo();

// Whether the file, as stamped and with this commit count, was in order under the
// collation now in force.
bool indexOrderRemembered(const FileStamp& stamp, int32_t state);
// Remembers that the file, as stamped and with this commit count, is in order under the
// collation in force, keeping only the kKeptIndexOrderMemos newest memos. A memo that cannot
// be written is left out, not reported: the next open checks.
constexpr std::size_t kKeptIndexOrderMemos = 100;
void rememberIndexOrder(const FileStamp& stamp, int32_t state);

} // namespace korvane::engine
