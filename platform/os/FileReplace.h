#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace korvane {

// The file operations a whole-file replacement makes, behind one interface so that a test
// can fail or "crash" the replacement at any write, sync or rename. Failures throw.
class FileReplaceOps {
public:
    // A file being written; closed when it goes.
    class Writer {
    public:
        virtual ~Writer() = default;
        virtual void write(std::string_view bytes) = 0;
        // Makes everything written so far durable.
        virtual void sync() = 0;
    };

    virtual ~FileReplaceOps() = default;
    virtual std::string readAll(const std::string& path) = 0;
    // Writes the file's bytes to writer, in pieces of at most piece bytes. Here through
    // readAll; the machine's own file system reads a piece at a time, so that copying a large
    // file never holds it whole in memory.
    virtual void copyInto(const std::string& path, Writer& writer, size_t piece);
    // Creates the file anew, replacing one of that name, with mode (0600, 0400) whatever
    // the umask.
    virtual std::unique_ptr<Writer> create(const std::string& path, unsigned mode) = 0;
    // Puts from in the place of to in one step; an existing to is replaced.
    virtual void rename(const std::string& from, const std::string& to) = 0;
    // Makes the names in folder durable (a rename is only then kept after a crash).
    virtual void syncFolder(const std::string& folder) = 0;
    // Removes the file if it is there.
    virtual void remove(const std::string& path) = 0;
    virtual bool isReadOnly(const std::string& path) = 0;
};

// The machine's own file system.
FileReplaceOps& osFileReplaceOps();

// Replaces target by bytes: they are written to a temporary file beside target (target's
// name + ".part", created with mode), synced, renamed over target, and the folder is
// synced. A crash at any point leaves target as it was or with all of bytes, never part of
// them. A failure removes the temporary file and passes the error on; target is untouched.
void replaceFileWith(const std::string& target, std::string_view bytes, unsigned mode = 0600,
                     FileReplaceOps& ops = osFileReplaceOps());

// The same with a copy of source, which keeps the source's read-only attribute.
void replaceFileWithCopy(const std::string& source, const std::string& target,
                         FileReplaceOps& ops = osFileReplaceOps());

// The same with a copy of source created with mode.
void replaceFileWithCopy(const std::string& source, const std::string& target, unsigned mode,
                         FileReplaceOps& ops);

// The folder part of path, without its trailing separator ("." for a bare name).
std::string folderOf(const std::string& path);

} // namespace korvane
