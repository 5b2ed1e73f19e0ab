#pragma once

// The bytes a database file begins with, before its pages: the header, the crypto header, the
// locked bytes and the last object identifier (laid out in FileRegions.h). Reading them checks
// what the layout of the rest rests on; a short read means the file lost its beginning.

#include "engine/storage/FileRegions.h"
#include "platform/os/FileSystem.h"

#include <cstddef>
#include <cstdint>

namespace korvane::engine {

class DatabasePreamble {
public:
    DatabasePreamble(FileHandle& file, FileLayout& layout) : file_(file), layout_(layout) {}

    // Where the signature is: at offset 0 when a valid header follows it there, else the first
    // one in the file (a database appended to other data), else 0.
    uint64_t findSignature();
    // The header at the layout's base as a file just opened holds it: no database without the
    // signature (native error InvalidFileFormat); with it, read short, one that lost its
    // beginning.
    TABSDBHeader readFirstHeader();
    // Reads the rest of the preamble after the header, checks the sizes and completes the
    // layout with them; gives the crypto header.
    TABSCryptoHeader readLayout(const TABSDBHeader& header);
    // The header as the file holds it now.
    TABSDBHeader readHeader();
    // The last object identifier as the file holds it.
    int32_t readObjectId();
    // count bytes of the preamble from offset (from the file's beginning); a short read
    // is InvalidDatabaseFormat naming the part.
    void read(void* buffer, size_t count, uint64_t offset, const char* part);
    void writeHeader(const TABSDBHeader& header);
    // The whole preamble of a new file with no pages, at the file's beginning.
    void writeNew(const TABSDBHeader& header, const TABSCryptoHeader& cryptoHeader);

private:
    FileHandle& file_;
    FileLayout& layout_;
};

// The header's page counts, which the maps are sized from: checked at open and when the
// header is read again after another process's commit.
void checkPageCounts(const TABSDBHeader& header);

} // namespace korvane::engine
