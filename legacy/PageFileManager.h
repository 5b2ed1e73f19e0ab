#pragma once

#include "legacy/CipherMachine.h"
#include "legacy/HugeFile.h"
#include "legacy/SingleFileHeader.h"

#include <cstdint>
#include <string>

namespace korvane::legacy {

enum TPageType : uint8_t {
    ptDirectory = 1,
    ptGAM = 2,
    ptSGAM = 3,
    ptPFS = 4,
    ptFileMap = 5,
    ptFileData = 6,
};

// Page header (TPageHeader), the first 32 bytes of every page but page 0:
//    0   4  NextPageNo  int32: next page of a chain, -1 for none
//    4   4  CRC         uint32: check value of the data bytes as stored
//    8   1  PageType    TPageType
//    9   1  EncType     0 plain, 1 enciphered with the applicable key
//   10   1  CrcType     0 XOR of uint32 words, 1 CRC-16/ARC, other: no check
//   11  21  reserved    zero
// The data bytes follow; a page may carry fewer than PageSize - 32 of them, and the check
// value and the cipher cover exactly those written.
struct TPageHeader {
    static constexpr size_t Size = 32;
    static constexpr size_t CRCOffset = 4;
    static constexpr size_t PageTypeOffset = 8;
    static constexpr size_t EncTypeOffset = 9;
    static constexpr size_t CrcTypeOffset = 10;

    int32_t NextPageNo = -1;
    uint32_t CRC = 0;
    uint8_t PageType = 0;
    uint8_t EncType = 0;
    uint8_t CrcType = 0;
};

// Page results: 0 or one of these.
enum TPageError : int {
    peHeaderRead = -7,
    peHeaderWrite = -8,
    peDataRead = -9,
    peDataWrite = -10,
    peCheckValue = -11,
    peDecrypt = -12,
    peEncrypt = -13,
};

// The container header and page I/O over the logical stream: page n lies at n * PageSize.
class TPageFileManager {
public:
    static constexpr int32_t MinPageSize = 544;

    TPageFileManager(THugeFile file, std::string fileName);

    // Reads and checks the header. Raises "TSingleFileSystem.LoadHeader - Invalid container
    // file, header is corrupted." when the signature or check value is wrong or the values
    // describe no container that could exist.
    void LoadHeader();
    // Writes the header with a fresh check value; nothing while the container is read-only.
    void SaveHeader();
    TSingleFileHeader& Header() { return header_; }
    const TSingleFileHeader& Header() const { return header_; }

    // Reads the page header and `size` data bytes, checks and deciphers them with `key` when
    // the page is enciphered. Returns 0 or a TPageError.
    int ReadPage(int32_t pageNo, TPageHeader& header, uint8_t* data, size_t size,
                 const TCipherMachine* key) const;
    // The page header alone, unchecked.
    int ReadPageHeader(int32_t pageNo, TPageHeader& header) const;
    // Rewrites the page header as given, check value included, leaving the data as it is.
    int WritePageHeader(int32_t pageNo, const TPageHeader& header);
    // Enciphers a copy of the data when header.EncType is 1, sets the check value, writes
    // the header and the data. With size 0 only the header is written.
    int WritePage(int32_t pageNo, TPageHeader header, const uint8_t* data, size_t size,
                  const TCipherMachine* key);

    int32_t DataSize() const { return header_.PageSize - int32_t(TPageHeader::Size); }
    int64_t PageOffset(int32_t pageNo) const { return int64_t(pageNo) * header_.PageSize; }
    bool Writable() const { return file_.writable(); }
    THugeFile& File() { return file_; }
    const std::string& FileName() const { return fileName_; }

private:
    THugeFile file_;
    std::string fileName_;
    TSingleFileHeader header_;
};

// Check value of stored page bytes by CrcType.
uint32_t pageCheckValue(uint8_t crcType, const uint8_t* data, size_t size);

} // namespace korvane::legacy
