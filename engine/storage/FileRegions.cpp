/*
 * Converts the database header and the crypto header between their structs and their little-endian
 * bytes in the file. Each field is copied to its own offset, because the packed layout (a double
 * at 18, for instance) doesn't match how a compiler aligns the struct. Reading checks nothing:
 * hasSignature is a separate question for the caller, who must also supply a buffer of the full
 * kSize.
 */
#include "engine/storage/FileRegions.h"

#include "platform/os/LittleEndian.h"

#include <cstring>

namespace korvane::engine {

TABSDBHeader TABSDBHeader::fresh() {
    TABSDBHeader header;
    // Copies 16 characters and leaves out the literal's closing zero, so the signature array is
    // not a C string.
    std::memcpy(header.signature.data(), kDatabaseSignature, kSignatureSize);
    return header;
}

TABSDBHeader TABSDBHeader::read(const uint8_t* bytes) {
    TABSDBHeader h;
    std::memcpy(h.signature.data(), bytes, kSignatureSize);
    h.headerSize = readLE<int16_t>(bytes + kHeaderSizeAt);
    h.version = readLE<double>(bytes + kVersionAt);
    h.pageSize = readLE<uint16_t>(bytes + kPageSizeAt);
    h.pageCountInExtent = readLE<uint16_t>(bytes + kPageCountInExtentAt);
    h.totalPageCount = readLE<int32_t>(bytes + kTotalPageCountAt);
    h.lastUsedPageNo = readLE<int32_t>(bytes + kLastUsedPageNoAt);
    h.state = readLE<int32_t>(bytes + kStateAt);
    h.writeChangesState = bytes[kWriteChangesStateAt];
    // Any nonzero byte reads as encrypted, but write stores only 0xFF or 0, so a 1 comes back as
    // 0xFF after a rewrite.
    h.encrypted = bytes[kEncryptedAt] != 0;
    return h;
}

void TABSDBHeader::write(uint8_t* bytes) const {
    // Clearing first leaves the reserved bytes 44 to 75 zero, as no later line sets them.
    std::memset(bytes, 0, kSize);
    std::memcpy(bytes, signature.data(), kSignatureSize);
    writeLE<int16_t>(bytes + kHeaderSizeAt, headerSize);
    writeLE<double>(bytes + kVersionAt, version);
    writeLE<uint16_t>(bytes + kPageSizeAt, pageSize);
    writeLE<uint16_t>(bytes + kPageCountInExtentAt, pageCountInExtent);
    writeLE<int32_t>(bytes + kTotalPageCountAt, totalPageCount);
    writeLE<int32_t>(bytes + kLastUsedPageNoAt, lastUsedPageNo);
    writeLE<int32_t>(bytes + kStateAt, state);
    bytes[kWriteChangesStateAt] = writeChangesState;
    bytes[kEncryptedAt] = encrypted ? kEncryptedMark : 0;
}

std::string TABSDBHeader::signatureText() const {
    std::string text(signature.data(), kSignatureSize);
    // A full signature has no zero, so find gives npos and substr keeps all 16 characters.
    return text.substr(0, text.find('\0'));
}

bool TABSDBHeader::hasSignature() const {
    return std::memcmp(signature.data(), kDatabaseSignature, kSignatureSize) == 0;
}

TABSCryptoHeader TABSCryptoHeader::read(const uint8_t* bytes) {
    TABSCryptoHeader h;
    h.cryptoHeaderSize = readLE<int16_t>(bytes);
    h.cryptoAlgorithm = bytes[kCryptoAlgorithmAt];
    h.cryptoMode = bytes[kCryptoModeAt];
    // The block is copied still enciphered, while the CRC covers its plain form, so the two can be
    // compared only after deciphering.
    std::memcpy(h.controlBlock.data(), bytes + kControlBlockAt, kControlBlockSize);
    h.controlBlockCrc = readLE<uint32_t>(bytes + kControlBlockCrcAt);
    return h;
}

void TABSCryptoHeader::write(uint8_t* bytes) const {
    // Clears kSize bytes whatever cryptoHeaderSize says, which also zeroes the reserved bytes from
    // 264 on.
    std::memset(bytes, 0, kSize);
    writeLE<int16_t>(bytes, cryptoHeaderSize);
    bytes[kCryptoAlgorithmAt] = cryptoAlgorithm;
    bytes[kCryptoModeAt] = cryptoMode;
    std::memcpy(bytes + kControlBlockAt, controlBlock.data(), kControlBlockSize);
    writeLE<uint32_t>(bytes + kControlBlockCrcAt, controlBlockCrc);
}

} // namespace korvane::engine
