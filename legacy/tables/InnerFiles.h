#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::legacy {

// What the table layer needs from the container that holds a database's inner files. Names
// are 8-bit code-page text and match without regard to case. The table layer never sees
// pages, keys or directory entries.

// One open inner file. Closing it is destroying it.
class InnerFile {
public:
    virtual ~InnerFile() = default;
    // Reads up to count bytes at offset; fewer at the end of the file or where a page
    // cannot be read back (damaged or undecipherable).
    virtual std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t count) = 0;
    // The container page a short read stopped at, -1 when unknown or none.
    virtual std::int64_t lastDamagedPage() const { return -1; }
    // Writes all count bytes at offset, growing the file when needed; throws on failure.
    virtual void writeAt(std::uint64_t offset, const void* data, std::size_t count) = 0;
    virtual std::uint64_t size() = 0;
    virtual void setSize(std::uint64_t size) = 0;
    // False when the file could only be opened for reading.
    virtual bool writable() const = 0;
};

// The inner files of one open container.
class InnerFileSystem {
public:
    virtual ~InnerFileSystem() = default;
    // True when the container itself was opened read-only.
    virtual bool readOnly() const = 0;
    virtual bool exists(const std::string& name) = 0;
    // Opens an existing file. A writable open that fails is retried read-only. Throws
    // "Cannot open file \"name\"" when the file is missing or cannot be opened, and the
    // already-open message when it is open already.
    virtual std::unique_ptr<InnerFile> open(const std::string& name, bool writable) = 0;
    // Creates an empty file, replacing one of the same name; throws
    // "Cannot create file \"name\"" on failure.
    virtual std::unique_ptr<InnerFile> create(const std::string& name) = 0;
    // False when the file is missing or open.
    virtual bool remove(const std::string& name) = 0;
    // False when from is missing or open, or to names another file (a change of letter
    // case alone is allowed).
    virtual bool rename(const std::string& from, const std::string& to) = 0;
    // Names of the files whose names end in extension (with its dot), any case.
    virtual std::vector<std::string> list(const std::string& extension) = 0;
};

// A container file as the database component opens it.
struct OpenedContainer {
    std::shared_ptr<InnerFileSystem> files;
    bool encrypted = false;
};

// How legacy database components reach container files on disk (or in memory).
class ContainerStore {
public:
    virtual ~ContainerStore() = default;
    virtual bool exists(const std::string& fileName) = 0;
    // Opens the container with the password (8-bit text), creating a new empty container
    // when the file does not exist; read-only when the file cannot be written. Components
    // naming the same file share one open container. Throws on any failure.
    virtual OpenedContainer open(const std::string& fileName, std::string_view password,
                                 bool inMemory) = 0;
};

} // namespace korvane::legacy
