#pragma once

#include "legacy/PasswordHeader.h"

#include <cstdint>

namespace korvane::legacy {

// Container header (TSingleFileHeader), 256 bytes at logical offset 0, inside page 0:
//    0    8  Signature         "KVSFSSGN"
//    8    4  CRC               uint32: XOR of the 61 uint32 words at offsets 12 to 255
//   12    4  Version           float, 2.8 for new containers
//   16    4  PageSize          int32
//   20    4  ExtentPageCount   int32
//   24    4  HDRPageCount      int32, 1
//   28    4  GAMPageCount      int32 (as many SGAM pages)
//   32    4  PFSPageCount      int32
//   36    4  DIRPageCount      int32
//   40    4  DIRFirstPageNo    int32, -1 while there is no directory page
//   44    4  DIRElementsCount  int32: entries in use, deleted ones included
//   48    4  TOTALPageCount    int32: pages in the stream, page 0 included
//   52  172  PasswordHeader    zero when not encrypted
//  224    1  EncMethod         0 plain, 1 encrypted
//  225    1  CompressionLevel
//  226   30  Reserved          zero
struct TSingleFileHeader {
    static constexpr size_t Size = 256;

    float Version = 2.8f;
    int32_t PageSize = 0;
    int32_t ExtentPageCount = 0;
    int32_t HDRPageCount = 1;
    int32_t GAMPageCount = 0;
    int32_t PFSPageCount = 0;
    int32_t DIRPageCount = 0;
    int32_t DIRFirstPageNo = -1;
    int32_t DIRElementsCount = 0;
    int32_t TOTALPageCount = 1;
    TPasswordHeader PasswordHeader;
    uint8_t EncMethod = 0;
    uint8_t CompressionLevel = 0;

    // False when the signature or the check value is wrong.
    bool Load(const uint8_t* bytes);
    void Store(uint8_t* bytes) const;
};

} // namespace korvane::legacy
