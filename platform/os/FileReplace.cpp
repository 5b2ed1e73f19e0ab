#include "FileReplace.h"

#include "Exception.h"
#include "Files.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace korvane {
namespace {

[[noreturn]] void fail(const std::string& what, const std::string& path, int err = errno) {
    throw EOSError(what + " '" + path + "': " + systemErrorMessage(err), err);
}

class OsWriter : public FileReplaceOps::Writer {
public:
    OsWriter(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~OsWriter() override { ::close(fd_); }
    OsWriter(const OsWriter&) = delete;
    OsWriter& operator=(const OsWriter&) = delete;

    void write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                fail("Cannot write file", path_);
            }
            bytes.remove_prefix(static_cast<size_t>(n));
        }
    }
    void sync() override {
        if (::fsync(fd_) != 0)
            fail("Cannot flush file", path_);
    }

private:
    int fd_;
    std::string path_;
};

class OsFileReplaceOps : public FileReplaceOps {
public:
    std::string readAll(const std::string& path) override {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            fail("Cannot open file", path, ENOENT);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        if (in.bad())
            fail("Cannot read file", path, EIO);
        return bytes;
    }
    void copyInto(const std::string& path, Writer& writer, size_t piece) override {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            fail("Cannot open file", path);
        std::string buffer(piece, '\0');
        try {
            for (;;) {
                const ssize_t n = ::read(fd, buffer.data(), buffer.size());
                if (n < 0) {
                    if (errno == EINTR)
                        continue;
                    fail("Cannot read file", path);
                }
                if (n == 0)
                    break;
                writer.write(std::string_view(buffer.data(), static_cast<size_t>(n)));
            }
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd);
    }
    std::unique_ptr<Writer> create(const std::string& path, unsigned mode) override {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            fail("Cannot create file", path);
        // A file left by an earlier attempt keeps its old mode through O_CREAT.
        if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) {
            const int err = errno;
            ::close(fd);
            fail("Cannot set the mode of file", path, err);
        }
        return std::make_unique<OsWriter>(fd, path);
    }
    void rename(const std::string& from, const std::string& to) override {
        if (::rename(from.c_str(), to.c_str()) != 0)
            fail("Cannot rename file", from);
    }
    void syncFolder(const std::string& folder) override {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            fail("Cannot open folder", folder);
        const int rc = ::fsync(fd);
        const int err = errno;
        ::close(fd);
        if (rc != 0)
            fail("Cannot flush folder", folder, err);
    }
    void remove(const std::string& path) override {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            fail("Cannot delete file", path);
    }
    bool isReadOnly(const std::string& path) override { return korvane::isReadOnly(path); }
};

// Writes in pieces, so that a test can crash the replacement between two of them.
constexpr size_t kWriteChunk = 64 * 1024;

// Makes target anew from what fill writes, as replaceFileWith describes.
template <typename Fill>
void replaceFileBy(const std::string& target, unsigned mode, FileReplaceOps& ops, Fill fill) {
    const std::string temporary = target + ".part";
    try {
        {
            auto writer = ops.create(temporary, mode);
            fill(*writer);
            writer->sync();
        }
        ops.rename(temporary, target);
    } catch (...) {
        try {
            ops.remove(temporary);
        } catch (const std::exception&) {
            // The first failure is the one to report; a stray ".part" harms nobody.
        }
        throw;
    }
    ops.syncFolder(folderOf(target));
}

void writeInPieces(std::string_view bytes, FileReplaceOps::Writer& writer, size_t piece) {
    for (size_t at = 0; at < bytes.size(); at += piece)
        writer.write(bytes.substr(at, piece));
}

} // namespace

void FileReplaceOps::copyInto(const std::string& path, Writer& writer, size_t piece) {
    writeInPieces(readAll(path), writer, piece);
}

FileReplaceOps& osFileReplaceOps() {
    static OsFileReplaceOps ops;
    return ops;
}

std::string folderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

void replaceFileWith(const std::string& target, std::string_view bytes, unsigned mode,
                     FileReplaceOps& ops) {
    replaceFileBy(target, mode, ops, [&](FileReplaceOps::Writer& writer) {
        writeInPieces(bytes, writer, kWriteChunk);
    });
}

void replaceFileWithCopy(const std::string& source, const std::string& target,
                         FileReplaceOps& ops) {
    replaceFileWithCopy(source, target, ops.isReadOnly(source) ? 0400 : 0600, ops);
}

void replaceFileWithCopy(const std::string& source, const std::string& target, unsigned mode,
                         FileReplaceOps& ops) {
    replaceFileBy(target, mode, ops, [&](FileReplaceOps::Writer& writer) {
        ops.copyInto(source, writer, kWriteChunk);
    });
}

} // namespace korvane
