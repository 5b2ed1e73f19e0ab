#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace korvane::engine {

// A database file, relative to Base (where the signature is; 0 for files we create):
//   0    76   database header (TABSDBHeader)
//   76   280  crypto header (TABSCryptoHeader)
//   356  20   locked-bytes record (TABSLockedBytes)
//   376  4    last object identifier (int32); its first byte is the object-id lock
//   380  PageSize x TotalPageCount  pages 0, 1, 2, ...
// The three sizes are read from the file itself, so the offsets after the header follow
// HeaderSize, CryptoHeaderSize and LockedByteSize.

constexpr char kDatabaseSignature[] = "KVDATABASEENGINE";
constexpr uint32_t kSignatureSize = 16;
constexpr double kEngineVersion = 7.2;
// Headers whose version is below this are the old format, which needs conversion.
constexpr double kCurrentFormatVersion = 2.99;
constexpr uint8_t kWriteChangesInProgress = 1;
constexpr uint8_t kWriteChangesComplete = 2;

// TABSDBHeader, 76 bytes:
//   0  16  Signature "KVDATABASEENGINE"
//  16   2  HeaderSize (int16, 76)
//  18   8  Version (IEEE double)
//  26   2  PageSize (uint16)
//  28   2  PageCountInExtent (uint16)
//  30   4  TotalPageCount (int32)
//  34   4  LastUsedPageNo (int32)
//  38   4  State (int32), incremented by every committed write
//  42   1  WriteChangesState: 1 while a commit is being written, 2 when complete
//  43   1  Encrypted: 0xFF or 0
//  44  32  Reserved, zero
struct TABSDBHeader {
    static constexpr uint32_t kSize = 76;
    // Offsets of the fields after the signature.
    static constexpr uint32_t kHeaderSizeAt = kSignatureSize;
    static constexpr uint32_t kVersionAt = 18;
    static constexpr uint32_t kPageSizeAt = 26;
    static constexpr uint32_t kPageCountInExtentAt = 28;
    static constexpr uint32_t kTotalPageCountAt = 30;
    static constexpr uint32_t kLastUsedPageNoAt = 34;
    static constexpr uint32_t kStateAt = 38;
    static constexpr uint32_t kWriteChangesStateAt = 42;
    static constexpr uint32_t kEncryptedAt = 43;
    // The Encrypted byte of an enciphered database.
    static constexpr uint8_t kEncryptedMark = 0xFF;
    std::array<char, kSignatureSize> signature{};
    int16_t headerSize = kSize;
    double version = kEngineVersion;
    uint16_t pageSize = 4096;
    uint16_t pageCountInExtent = 8;
    int32_t totalPageCount = 0;
    int32_t lastUsedPageNo = -1;
    int32_t state = 0;
    uint8_t writeChangesState = kWriteChangesComplete;
    bool encrypted = false;

    static TABSDBHeader fresh();
    static TABSDBHeader read(const uint8_t* bytes);
    void write(uint8_t* bytes) const;
    std::string signatureText() const;
    bool hasSignature() const;
};

// TABSCryptoHeader, 280 bytes:
//   0    2  CryptoHeaderSize (int16, 280)
//   2    1  CryptoAlgorithm
//   3    1  CryptoMode, 0
//   4  256  ControlBlock, enciphered
// 260    4  ControlBlockCRC (uint32) of the plain control block
// 264   16  Reserved, zero
struct TABSCryptoHeader {
    static constexpr uint32_t kSize = 280;
    static constexpr uint32_t kControlBlockSize = 256;
    static constexpr uint32_t kCryptoAlgorithmAt = 2;
    static constexpr uint32_t kCryptoModeAt = 3;
    static constexpr uint32_t kControlBlockAt = 4;
    static constexpr uint32_t kControlBlockCrcAt = kControlBlockAt + kControlBlockSize;
    int16_t cryptoHeaderSize = kSize;
    uint8_t cryptoAlgorithm = 0;
    uint8_t cryptoMode = 0;
    std::array<uint8_t, kControlBlockSize> controlBlock{};
    uint32_t controlBlockCrc = 0;

    static TABSCryptoHeader read(const uint8_t* bytes);
    void write(uint8_t* bytes) const;
};

// TABSLockedBytes, 20 bytes:
//   0   2  LockedByteSize (int16, 20)
//   2   1  FSMByte     } never read or written after creation: their file positions are
//   3   1  TablesByte  } the free-space, table-list and header locks
//   4   1  DBHeaderByte}
//   5  15  Reserved
struct TABSLockedBytes {
    static constexpr uint32_t kSize = 20;
    static constexpr uint32_t kFreeSpaceByte = 2;
    static constexpr uint32_t kTablesByte = 3;
    static constexpr uint32_t kHeaderByte = 4;
    int16_t lockedByteSize = kSize;
};

// The preamble is everything in front of page 0: header, crypto header, locked bytes and
// the object identifier.
constexpr uint32_t kPreambleSize =
    TABSDBHeader::kSize + TABSCryptoHeader::kSize + TABSLockedBytes::kSize + 4;

// Where things are in one open file.
struct FileLayout {
    uint64_t base = 0;
    uint32_t headerSize = TABSDBHeader::kSize;
    uint32_t cryptoHeaderSize = TABSCryptoHeader::kSize;
    uint32_t lockedByteSize = TABSLockedBytes::kSize;
    uint32_t pageSize = 4096;

    uint64_t cryptoHeaderOffset() const { return base + headerSize; }
    uint64_t lockedBytesOffset() const { return cryptoHeaderOffset() + cryptoHeaderSize; }
    uint64_t freeSpaceLockPosition() const {
        return lockedBytesOffset() + TABSLockedBytes::kFreeSpaceByte;
    }
    uint64_t tablesLockPosition() const {
        return lockedBytesOffset() + TABSLockedBytes::kTablesByte;
    }
    uint64_t headerLockPosition() const {
        return lockedBytesOffset() + TABSLockedBytes::kHeaderByte;
    }
    uint64_t objectIdOffset() const { return lockedBytesOffset() + lockedByteSize; }
    uint64_t preambleSize() const { return objectIdOffset() + 4 - base; }
    uint64_t pageOffset(int32_t pageNo) const {
        return objectIdOffset() + 4 + static_cast<uint64_t>(pageNo) * pageSize;
    }
    uint64_t fileSizeFor(int32_t pageCount) const { return pageOffset(pageCount); }
};

} // namespace korvane::engine
