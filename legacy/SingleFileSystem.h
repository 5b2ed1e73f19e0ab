#pragma once

#include "legacy/CipherMachine.h"
#include "legacy/DirManager.h"
#include "legacy/FreeSpaceManager.h"
#include "legacy/PageFileManager.h"
#include "legacy/UserFilePageMapManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::legacy {

// Page size and extent size of a new container.
struct TContainerShape {
    int32_t PageSize;
    int32_t ExtentPageCount;
};
inline constexpr TContainerShape CompactShape{544, 2};
inline constexpr TContainerShape NormalShape{4096, 8};
inline constexpr TContainerShape LargeShape{8192, 16};

// Open modes, 16-bit. Bits 0 and 1 clear mean read-only; bit 4 means exclusive.
enum : uint16_t {
    fmCreate = 0xFF00,
    fmOpenContainerReadOnly = 0x40,
    fmOpenContainerReadWrite = 0x22,
    fmExclusiveReadOnly = 0x10,
    fmExclusiveReadWrite = 0x12,
    fmSharedReadOnly = 0x40,
    fmSharedReadWrite = 0x42,
};

enum : uint32_t { faDirectory = 0x10 };

// Results of FileCreate besides a handle.
enum : int {
    sfsNotFound = -1,
    sfsCannotReplace = -16,
    sfsNoFreePages = TDIRManager::NoFreePages,
};

struct TSearchRec {
    std::string Name;
    int64_t Size = 0;
    uint32_t Attr = 0;
    int64_t Time = 0; // FILETIME of the last modification

    std::vector<int32_t> Matches;
    size_t Next = 0;
};

// The legacy single-file container: a small file system of inner files in pages of one disk
// file, optionally enciphered under a password. All changes are on disk when a call returns.
class TSingleFileSystem {
public:
    // Opens the container, or creates it with mode fmCreate (an empty password makes a plain
    // container). Raises on failure and leaves nothing open.
    TSingleFileSystem(const std::string& fileName, uint16_t mode, std::string_view password,
                      uint8_t compressionLevel = 0, TContainerShape shape = NormalShape,
                      int64_t partSize = THugeFile::DefaultPartitionSize,
                      FileSystem& fs = osFileSystem());
    TSingleFileSystem(const TSingleFileSystem&) = delete;
    TSingleFileSystem& operator=(const TSingleFileSystem&) = delete;

    bool FileExists(std::string_view name) const;
    // A handle, sfsCannotReplace when a file of that name is open, sfsNoFreePages, or
    // sfsNotFound when the folder is missing, the name empty or the container read-only.
    int FileCreate(std::string_view name, std::string_view password = {});
    // A handle, or -1 when the name is missing, a folder, or its own password is not given.
    int FileOpen(std::string_view name, uint16_t mode, std::string_view password = {});
    // Bytes read: fewer than asked at the end of the file or when a page is damaged (then
    // LastError says why); -1 for an unknown handle.
    int64_t FileRead(int handle, void* buffer, int64_t count);
    // Bytes written; 0 when nothing could be written.
    int64_t FileWrite(int handle, const void* buffer, int64_t count);
    // Origin 0 begin, 1 current, 2 end. The new position, or -1 (position unchanged).
    int64_t FileSeek(int handle, int64_t offset, int origin);
    // The new size, or -1 when the size could not be set.
    int64_t FileSetSize(int handle, int64_t size);
    int64_t FileGetSize(int handle) const;
    void FileClose(int handle);
    bool DeleteFile(std::string_view name);
    bool RenameFile(std::string_view oldName, std::string_view newName);
    // Lists a folder: the path's last part is a mask with * and ?. Folders only with
    // faDirectory in attributes.
    bool FindFirst(std::string_view path, uint32_t attributes, TSearchRec& searchRec) const;
    bool FindNext(TSearchRec& searchRec) const;
    void FindClose(TSearchRec& searchRec) const;

    bool Encrypted() const { return pages_.Header().EncMethod != 0; }
    // True when the password opens this container (always for a plain one).
    bool IsPasswordValid(std::string_view password) const;
    bool ReadOnly() const { return !pages_.Writable(); }
    int LastError() const { return lastError_; }
    // The data page whose check value or decryption failed in the last short FileRead.
    int32_t LastDamagedPageNo() const { return lastDamagedPageNo_; }
    const std::string& FileName() const { return pages_.FileName(); }
    const TSingleFileHeader& Header() const { return pages_.Header(); }

    // Fired when pages cannot be had because the volume is full or the stream cannot grow.
    std::function<void()> OnDiskFull;

private:
    struct TUserFileHandle {
        int32_t FileID;
        int64_t Position = 0;
        uint16_t Mode;
        std::unique_ptr<TCipherMachine> Key; // the file's own key, when it has a password
    };

    struct TPath {
        int32_t ParentID = -1;
        std::string Name;
    };

    void open(std::string_view password);
    void create(std::string_view password, uint8_t compressionLevel, TContainerShape shape);
    void loadStructures();

    std::optional<TPath> splitPath(std::string_view path) const;
    int32_t findEntry(std::string_view path) const;
    int32_t ensureFolder(std::string_view path);
    TUserFileHandle* handle(int handle);
    const TUserFileHandle* handle(int handle) const;
    int newHandle(int32_t fileID, uint16_t mode, std::unique_ptr<TCipherMachine> key);
    const TCipherMachine* pageKey(const TUserFileHandle& h) const;
    bool resizeFile(int32_t fileID, int64_t size);
    bool zeroTail(int32_t fileID, const TCipherMachine* key);
    void fillSearchRec(TSearchRec& searchRec) const;

    TPageFileManager pages_;
    std::unique_ptr<TCipherMachine> containerKey_;
    std::unique_ptr<TFreeSpaceManager> freeSpace_;
    std::unique_ptr<TDIRManager> directory_;
    std::unique_ptr<TUserFilePageMapManager> fileMaps_;
    std::vector<std::optional<TUserFileHandle>> handles_;
    int lastError_ = 0;
    int32_t lastDamagedPageNo_ = -1;
};

} // namespace korvane::legacy
