#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace korvane {

enum class FileAccess { Read, ReadWrite };

// Share modes as other processes see them: Exclusive keeps every other open out, Shared
// lets other shared opens in. Held as a whole-file flock on Linux. Unlocked takes none and
// is kept out by nothing: for a copy read, or written beside a file, whoever holds it.
enum class FileShare { Shared, Exclusive, Unlocked };

// What tells one state of a file's content from another without reading it: which file it
// is and when and how it was last written.
struct FileStamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

// The stamp of a file as the system describes it.
FileStamp fileStampFrom(const struct stat& st);

// How often and how long a byte lock is retried before the caller gives up.
struct RetryPolicy {
    int tries = 4500;
    std::chrono::milliseconds pause{20};
};

// An open file with positioned I/O and single-byte locks between processes. Byte locks
// are open-file-description locks: they belong to this File, survive other descriptors of
// the same file closing, and vanish when this File closes or its process ends.
// Every failing call throws EOSError.
class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Creates the file, replacing one of the same name, open for reading and writing. The
    // file gets mode (readable and writable by its owner only unless told), whatever the
    // umask.
    static File create(const std::string& path, FileShare share, unsigned mode = 0600);
    static File open(const std::string& path, FileAccess access, FileShare share);

    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }
    FileAccess access() const { return access_; }
    void close();

    // Reads up to count bytes; fewer only at the end of the file.
    size_t readAt(void* buffer, size_t count, uint64_t offset) const;
    void writeAt(const void* buffer, size_t count, uint64_t offset);
    // Fills the parts one after another from offset, in as few system calls as the system
    // allows; returns the bytes read, fewer only at the end of the file.
    size_t readRunAt(const std::vector<std::span<uint8_t>>& parts, uint64_t offset) const;
    // The parts one after another from offset, in as few system calls as the system allows.
    void writeRunAt(const std::vector<std::span<const uint8_t>>& parts, uint64_t offset);
    uint64_t size() const;
    FileStamp stamp() const;
    void resize(uint64_t size);
    // Makes everything written so far durable, and the size (not the file's times).
    void sync();

    // A file open for reading only takes a shared lock (the system gives it no other): it
    // keeps others' locks out of the byte, except the shared locks of other readers.
    bool tryLockByte(uint64_t position);
    bool lockByte(uint64_t position, const RetryPolicy& policy);
    void unlockByte(uint64_t position);
    // True when another open file description holds a lock on the byte.
    bool isByteLockedByOther(uint64_t position) const;
    // count bytes from position in one call: all of them, or none when another open file
    // description holds any of them (FileRangeLock.cpp).
    bool tryLockBytes(uint64_t position, uint64_t count);
    void unlockBytes(uint64_t position, uint64_t count);

private:
    File(int fd, std::string path, FileAccess access);
    int fd_ = -1;
    std::string path_;
    FileAccess access_ = FileAccess::Read;
};

} // namespace korvane
