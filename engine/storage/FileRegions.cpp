/*
 * Converts the database header and the crypto header between structs and their little-endian byte
 * images in the file. Fields are copied one by one at fixed offsets, so struct padding never
 * reaches the file. Reading only decodes: the caller has to test hasSignature itself, and sizes
 * and the CRC are taken as found.
 */
#include "engine/storage/FileRegions.h"

#include "platform/os/LittleEndian.h"

#include <cstring>

namespace korvane::engine {

TABSDBHeader TABSDBHeader::fresh() {
    TABSDBHeader header;
    // Copies the 16 letters without the literal's terminating zero, so the array is not a C
    // string.
    std::memcpy(header.signature.data(), kDatabaseSignature, kSignatureSize);
    return header;
}

TABSDBHeader TABSDBHeader::read(const uint8_t* bytes) {
    TABSDBHeader h;
    std::memcpy(h.signature.data(), bytes, kSignatureSize);
    h.headerSize = readLE<int16_t>(bytes + 16);
    h.version = readLE<double>(bytes + 18);
    h.pageSize = readLE<uint16_t>(bytes + 26);
    h.pageCountInExtent = readLE<uint16_t>(bytes + 28);
    h.totalPageCount = readLE<int32_t>(bytes + 30);
    h.lastUsedPageNo = readLE<int32_t>(bytes + 34);
    h.state = readLE<int32_t>(bytes + 38);
    h.writeChangesState = bytes[42];
    // Any non-zero byte reads as true; write then stores it as 0xFF.
    h.encrypted = bytes[43] != 0;
    return h;
}

void TABSDBHeader::write(uint8_t* bytes) const {
    // Clearing all 76 bytes first is what leaves the reserved bytes 44 to 75 zero.
    std::memset(bytes, 0, kSize);
    std::memcpy(bytes, signature.data(), kSignatureSize);
    writeLE<int16_t>(bytes + 16, headerSize);
    writeLE<double>(bytes + 18, version);
    writeLE<uint16_t>(bytes + 26, pageSize);
    writeLE<uint16_t>(bytes + 28, pageCountInExtent);
    writeLE<int32_t>(bytes + 30, totalPageCount);
    writeLE<int32_t>(bytes + 34, lastUsedPageNo);
    writeLE<int32_t>(bytes + 38, state);
    bytes[42] = writeChangesState;
    bytes[43] = encrypted ? 0xFF : 0;
}

std::string TABSDBHeader::signatureText() const {
    std::string text(signature.data(), kSignatureSize);
    // A full 16-letter signature has no zero, so find gives npos and substr keeps the whole text.
    return text.substr(0, text.find('\0'));
}

bool TABSDBHeader::hasSignature() const {
    return std::memcmp(signature.data(), kDatabaseSignature, kSignatureSize) == 0;
}

TABSCryptoHeader TABSCryptoHeader::read(const uint8_t* bytes) {
    TABSCryptoHeader h;
    h.cryptoHeaderSize = readLE<int16_t>(bytes);
    h.cryptoAlgorithm = bytes[2];
    h.cryptoMode = bytes[3];
    std::memcpy(h.controlBlock.data(), bytes + 4, kControlBlockSize);
    h.controlBlockCrc = readLE<uint32_t>(bytes + 260);
    return h;
}

void TABSCryptoHeader::write(uint8_t* bytes) const {
    // The buffer must hold 280 bytes; 264 to 279 are set by this call alone.
    std::memset(bytes, 0, kSize);
    writeLE<int16_t>(bytes, cryptoHeaderSize);
    bytes[2] = cryptoAlgorithm;
    bytes[3] = cryptoMode;
    std::memcpy(bytes + 4, controlBlock.data(), kControlBlockSize);
    writeLE<uint32_t>(bytes + 260, controlBlockCrc);
}

} // namespace korvane::engine
