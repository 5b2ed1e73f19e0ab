#pragma once

#include "legacy/PasswordHeader.h"

#include <cstdint>
#include <string>

namespace korvane::legacy {

// Directory entry (TDirectoryElement), 512 bytes:
//    0    4  FirstMapPageNo    int32: first page of the file's page map, -1 for none
//    4    8  FileSize          int64
//   12    8  CreationTime      FILETIME
//   20    8  LastModifiedTime  FILETIME
//   28    8  LastAccessTime    FILETIME
//   36    4  Attributes        uint32
//   40    4  ParentID          int32: entry index of the folder, -1 for the root
//   44    4  FileCRC           uint32, 0
//   48  172  PasswordHeader    the file's own password, zero when it has none
//  220    1  IsFolder
//  221    1  IsDeleted         the slot may be reused
//  222    1  EncMethod         1 when the file has a password of its own
//  223    1  Reserved1
//  224  260  FileName          without folder, NUL-terminated, at most 259 characters
//  484   28  Reserved2
struct TDirectoryElement {
    static constexpr size_t Size = 512;
    static constexpr size_t MaxNameLength = 259;

    int32_t FirstMapPageNo = -1;
    int64_t FileSize = 0;
    int64_t CreationTime = 0;
    int64_t LastModifiedTime = 0;
    int64_t LastAccessTime = 0;
    uint32_t Attributes = 0;
    int32_t ParentID = -1;
    uint32_t FileCRC = 0;
    TPasswordHeader PasswordHeader;
    uint8_t IsFolder = 0;
    uint8_t IsDeleted = 0;
    uint8_t EncMethod = 0;
    std::string FileName;

    void Load(const uint8_t* bytes);
    void Store(uint8_t* bytes) const;
};

// Now as a Windows FILETIME: 100-nanosecond ticks since 1601-01-01 UTC.
int64_t fileTimeNow();

} // namespace korvane::legacy
