#include "FileReplace.h"

#include "ScopeGuard.h"

#include <algorithm>

namespace korvane {
namespace {

// Writes in pieces, so that a test can crash the replacement between two of them.
constexpr size_t kWriteChunk = size_t{64} * 1024;

// Makes target anew from what fill writes to the temporary file, as replaceFileWith
// describes.
template <typename Fill>
void replaceFileBy(const std::string& target, unsigned mode, FileSystem& fs, Fill fill) {
    const std::string temporary = target + ".part";
    // Should the removal fail too, a stray ".part" harms nobody.
    const auto removeTemporary = onFailure([&] { fs.remove(temporary); });
    {
        auto file = fs.create(temporary, FileShare::Unlocked, mode);
        fill(*file);
        file->sync();
    }
    fs.rename(temporary, target);
}

void writeInPieces(std::string_view bytes, FileHandle& file) {
    for (size_t at = 0; at < bytes.size(); at += kWriteChunk) {
        const std::string_view piece = bytes.substr(at, kWriteChunk);
        file.writeAt(piece.data(), piece.size(), at);
    }
}

} // namespace

void copyInPieces(FileHandle& from, FileHandle& to) {
    std::string buffer(kWriteChunk, '\0');
    for (uint64_t at = 0;;) {
        const size_t n = from.readAt(buffer.data(), buffer.size(), at);
        if (n == 0)
            return;
        to.writeAt(buffer.data(), n, at);
        at += n;
    }
}

std::string readWholeFile(const std::string& path, FileSystem& fs) {
    auto file = fs.open(path, FileAccess::Read, FileShare::Unlocked);
    std::string bytes(file->size(), '\0');
    bytes.resize(file->readAt(bytes.data(), bytes.size(), 0));
    return bytes;
}

void replaceFileWith(const std::string& target, std::string_view bytes, unsigned mode,
                     FileSystem& fs) {
    replaceFileBy(target, mode, fs, [&](FileHandle& file) { writeInPieces(bytes, file); });
}

void replaceFileWithCopy(const std::string& source, const std::string& target, FileSystem& fs) {
    replaceFileWithCopy(source, target, fs.isReadOnly(source) ? 0400 : 0600, fs);
}

void replaceFileWithCopy(const std::string& source, const std::string& target, unsigned mode,
                         FileSystem& fs) {
    auto from = fs.open(source, FileAccess::Read, FileShare::Unlocked);
    replaceFileBy(target, mode, fs, [&](FileHandle& file) { copyInPieces(*from, file); });
}

} // namespace korvane
