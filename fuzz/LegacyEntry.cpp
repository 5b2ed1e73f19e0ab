#include "fuzz/FuzzEntries.h"
#include "fuzz/ScratchFile.h"
#include "legacy/tables/ContainerFiles.h"
#include "legacy/tables/TLegacyDatabase.h"
#include "legacy/tables/TLegacyTable.h"
#include "platform/os/Exception.h"
#include "platform/os/LittleEndian.h"

#include <cstring>
#include <vector>

namespace korvane::fuzz {
namespace {

constexpr size_t kPartHeaderSize = 280;
constexpr size_t kContainerHeaderSize = 256;
constexpr size_t kHeaderCheckedFrom = 12;
constexpr size_t kPageSizeOffset = 16;
constexpr size_t kPageHeaderSize = 32;
constexpr size_t kCrcTypeOffset = 10;
constexpr uint8_t kNoCheck = 2;

// A mutated byte would almost always fail its check value and stop the reader at the first
// test. The harness gives the container header its check value back and marks every page as
// unchecked (a page form the reader accepts), so mutations reach the parsers behind them;
// the checks themselves have damage tests of their own.
std::vector<uint8_t> diskImage(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    if (size < kPartHeaderSize + kContainerHeaderSize || std::memcmp(data, "KVPARTHD", 8) != 0)
        return bytes;
    uint8_t* container = bytes.data() + kPartHeaderSize;
    uint32_t check = 0;
    for (size_t at = kHeaderCheckedFrom; at < kContainerHeaderSize; at += 4)
        check ^= readLE<uint32_t>(container + at);
    writeLE(container + 8, check);
    const int32_t pageSize = readLE<int32_t>(container + kPageSizeOffset);
    if (pageSize <= int32_t(kPageHeaderSize))
        return bytes;
    const size_t logical = size - kPartHeaderSize;
    for (size_t at = size_t(pageSize); at + kPageHeaderSize <= logical; at += size_t(pageSize))
        container[at + kCrcTypeOffset] = kNoCheck;
    return bytes;
}

} // namespace

void fuzzLegacy(const uint8_t* data, size_t size) {
    static const std::string path = scratchPath("Data.edb");
    const std::vector<uint8_t> bytes = diskImage(data, size);
    writeScratch(path, bytes.data(), bytes.size());
    legacy::TLegacyDatabase database(std::make_shared<legacy::SingleFileContainerStore>());
    database.SetDatabaseName("FuzzLegacy");
    database.SetDatabaseFileName(path);
    try {
        database.Open();
        for (const std::string& file : database.Files().list(".dat")) {
            legacy::TLegacyTable table;
            table.SetDatabaseName("FuzzLegacy");
            table.SetTableName(file.substr(0, file.size() - 4));
            try {
                table.Open();
                // Every field of every row is read; the values themselves are not kept.
                for (table.First(); !table.Eof(); table.Next())
                    for (int i = 0; i < table.FieldCount(); ++i)
                        static_cast<void>(table.Fields(i).AsString());
                table.Close();
            } catch (const Exception&) {
            }
        }
    } catch (const Exception&) {
    }
    try {
        database.Close();
    } catch (const Exception&) {
    }
}

} // namespace korvane::fuzz
