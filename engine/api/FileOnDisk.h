#pragma once

namespace korvane::engine {

// What a database file's name stands for now, against the file a connection holds as its
// process last read or wrote it: the same, written by another program since (in place), another
// file renamed over it, or no file at all.
enum class FileOnDisk { Unchanged, ChangedInPlace, Replaced, Missing };

} // namespace korvane::engine
