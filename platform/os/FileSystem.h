#pragma once

#include "File.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane {

// Everything the programs and the engine do to files goes through these two interfaces,
// so that tests can put a file system underneath that fails or "crashes" at a chosen call.
// Failures throw EOSError (or an Exception derived from Exception).
class FileHandle {
public:
    virtual ~FileHandle() = default;
    // Reads up to count bytes; fewer only at the end of the file.
    virtual size_t readAt(void* buffer, size_t count, uint64_t offset) = 0;
    virtual void writeAt(const void* buffer, size_t count, uint64_t offset) = 0;
    // Fills the parts one after another from offset: one read each, unless the file can do
    // it at once. Returns the bytes read, fewer only at the end of the file.
    virtual size_t readRunAt(const std::vector<std::span<uint8_t>>& parts, uint64_t offset) {
        size_t done = 0;
        for (const std::span<uint8_t>& part : parts) {
            const size_t got = readAt(part.data(), part.size(), offset + done);
            done += got;
            if (got < part.size())
                break;
        }
        return done;
    }
    // The parts one after another from offset: one write each, unless the file can do it
    // at once.
    virtual void writeRunAt(const std::vector<std::span<const uint8_t>>& parts, uint64_t offset) {
        for (const std::span<const uint8_t>& part : parts) {
            writeAt(part.data(), part.size(), offset);
            offset += part.size();
        }
    }
    virtual uint64_t size() = 0;
    virtual void resize(uint64_t size) = 0;
    // Makes everything written so far durable.
    virtual void sync() = 0;
    virtual bool tryLockByte(uint64_t position) = 0;
    virtual bool lockByte(uint64_t position, const RetryPolicy& policy) = 0;
    virtual void unlockByte(uint64_t position) = 0;
    virtual bool isByteLockedByOther(uint64_t position) = 0;
    // Which file of the machine this is and when it was last written; none for a file that
    // is not one of the machine's.
    virtual std::optional<FileStamp> stamp() { return std::nullopt; }
    // count bytes from position: all of them, or none when any is held elsewhere. Byte by
    // byte unless the file can do it at once.
    virtual bool tryLockBytes(uint64_t position, uint64_t count) {
        for (uint64_t i = 0; i < count; ++i) {
            if (tryLockByte(position + i))
                continue;
            for (uint64_t taken = 0; taken < i; ++taken)
                unlockByte(position + taken);
            return false;
        }
        return true;
    }
};

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Creates the file, replacing one of the same name, open for reading and writing, with
    // mode (owner-only unless told) whatever the umask. Its name survives a crash only once
    // its folder is synced.
    virtual std::unique_ptr<FileHandle> create(const std::string& path, FileShare share,
                                               unsigned mode = 0600) = 0;
    virtual std::unique_ptr<FileHandle> open(const std::string& path, FileAccess access,
                                             FileShare share) = 0;
    // Creates an owner-only file under a name nothing had, open for reading and writing and
    // without a share lock: path ends in "XXXXXX", which becomes the name's own part.
    virtual std::unique_ptr<FileHandle> createUnique(std::string& path) = 0;
    virtual bool exists(const std::string& path) = 0;
    virtual bool isFolder(const std::string& path) = 0;
    // The read-only attribute of the file.
    virtual bool isReadOnly(const std::string& path) = 0;
    virtual void setReadOnly(const std::string& path, bool readOnly) = 0;
    // Removes the file, if it is there, durably: once this returns, a crash does not bring
    // it back.
    virtual void remove(const std::string& path) = 0;
    // Renames the file or folder durably, replacing a file of the new name.
    virtual void rename(const std::string& from, const std::string& to) = 0;
    // Moves the file to a name nothing has, durably (both folders synced), between volumes
    // too: EOSError with EEXIST when to names a file, or with the reason the move failed.
    virtual void renameNoReplace(const std::string& from, const std::string& to) = 0;
    // Makes the names in folder durable (files and folders created there).
    virtual void syncFolder(const std::string& folder) = 0;
    // The names of the entries of folder (files and folders, without "." and ".."), in no
    // particular order; none when there is no such folder.
    virtual std::vector<std::string> listFolder(const std::string& folder) = 0;
    // Makes the folder, owner-only (0700) whatever the umask; one that is there is kept.
    // Its name survives a crash only once the folder holding it is synced.
    virtual void makeFolder(const std::string& path) = 0;
    // Removes an empty folder durably.
    virtual void removeFolder(const std::string& path) = 0;
    // Which file of the machine path names now; none when it names none, or on a file
    // system that is not the machine's.
    virtual std::optional<FileStamp> stampOf(const std::string& path);

    // What replacing a whole file by a copy needs besides: the size of the file, the room
    // left beside it, and the copy taking the file's access mode. The defaults ask the
    // machine.
    virtual uint64_t fileSize(const std::string& path);
    virtual uint64_t freeSpaceBeside(const std::string& path);
    virtual void copyMode(const std::string& from, const std::string& to);
    // The same for every path to one file, so that the connections of a process share
    // one open file. The defaults ask the machine.
    virtual std::string sharingKey(const std::string& path);
};

// The real file system of the machine.
FileSystem& osFileSystem();

} // namespace korvane
