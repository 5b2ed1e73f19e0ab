/*
 * Feeds one fuzz input to the database engine as a database file. The input's pages are first put
 * into their on-disk form, so that damage lies in the page contents and not in a failed checksum.
 * The file is then opened, checked, read in several ways and given a new row in each expected
 * table it has. Engine exceptions end the attempt quietly; other exceptions pass through to the
 * caller.
 */
#include "engine/api/ABSDatabase.h"
#include "engine/api/ABSQuery.h"
#include "engine/api/ABSTable.h"
#include "engine/api/DatabaseCheck.h"
#include "engine/crypto/CryptoAlgorithm.h"
#include "engine/storage/PageCodec.h"
#include "fuzz/FuzzEntries.h"
#include "fuzz/ScratchFile.h"
#include "platform/db/Field.h"

#include <map>
#include <memory>
#include <vector>

namespace korvane::fuzz {
namespace {

using namespace engine;

constexpr size_t kPagesStart = 380;
constexpr size_t kPageSizeOffset = 26;
constexpr size_t kEncryptedOffset = 43;
constexpr size_t kCryptoAlgorithmOffset = 76 + 2;

// Deriving a page key is slow; one codec per algorithm serves every input.
const PageCodec& codecFor(bool encrypted, uint8_t algorithm) {
    static std::map<int, std::unique_ptr<PageCodec>> codecs;
    // The algorithm byte is 0 to 255, so -1 cannot collide with it; a plain file ignores the byte.
    int key = encrypted ? algorithm : -1;
    auto& codec = codecs[key];
    // If building a codec throws, its map slot stays null, and the next input with that byte tries
    // again.
    if (!codec)
        codec = encrypted ? std::make_unique<PageCodec>(cryptoAlgorithmFromByte(algorithm),
                                                        kDatabasePassword)
                          : std::make_unique<PageCodec>();
    return *codec;
}

// Checksums (and enciphers) every whole coded page, as the engine would have written it.
std::vector<uint8_t> diskImage(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    if (size < kPagesStart)
        return bytes;
    const uint16_t pageSize = readLE<uint16_t>(bytes.data() + kPageSizeOffset);
    // Besides being too small for a page, a size of 0 would keep the loop below from advancing and
    // divide by zero.
    if (pageSize <= kPageHeaderSize)
        return bytes;
    const PageCodec& codec = codecFor(bytes[kEncryptedOffset] != 0, bytes[kCryptoAlgorithmOffset]);
    // With 4096-byte pages in a 9000-byte input, page 0 starts at 380 and page 1 at 4476. A third
    // would end at 12668, past the input, so the bytes from 8572 on stay as given.
    for (size_t at = kPagesStart; at + pageSize <= size; at += pageSize) {
        Page page(static_cast<int32_t>((at - kPagesStart) / pageSize), pageSize);
        std::copy(bytes.begin() + at, bytes.begin() + at + pageSize, page.writableImage());
        if (!PageCodec::isCoded(page.pageType()))
            continue;
        Page* const coded[] = {&page};
        std::vector<uint8_t> image;
        codec.toDisk(coded, image);
        std::copy(image.begin(), image.end(), bytes.begin() + at);
    }
    return bytes;
}

void scan(TABSTable& table, const std::string& indexFields) {
    table.SetIndexFieldNames(indexFields);
    table.Open();
    // Counts non-empty field values, not rows: with three filled fields in each row, the loop ends
    // after 33334 rows. Calling AsString is what makes the engine decode each field.
    int rows = 0;
    for (table.First(); !table.Eof() && rows < 100000; table.Next())
        for (int i = 0; i < table.Fields().Count(); ++i)
            rows += static_cast<int>(table.Fields()[i].AsString().size() > 0);
    table.Close();
}

// The rows of the programs' ordered queries: every row made, in the index's order.
void readInOrder(const std::string& tableName, const std::string& key) {
    TABSQuery query;
    query.SetDatabaseName("Fuzz");
    query.SetSQLText("select * from " + tableName + " order by " + key);
    query.Open();
    int read = 0;
    for (query.First(); !query.Eof() && read < 100000; query.Next())
        read += static_cast<int>(!query.Fields()[0].AsString().empty());
    query.Close();
}

} // namespace

void fuzzDatabase(const uint8_t* data, size_t size) {
    static const std::string path = scratchPath("Data.abs");
    try {
        std::vector<uint8_t> bytes = diskImage(data, size);
        writeScratch(path, bytes.data(), bytes.size());
    } catch (const Exception&) {
        return; // an algorithm byte the engine does not know
    }
    TABSDatabase database;
    database.SetDatabaseName("Fuzz");
    database.SetDatabaseFileName(path);
    // Must be the password codecFor uses, or the pages enciphered there could not be read.
    database.SetPassword(kDatabasePassword);
    database.SetSilentMode(true);
    try {
        database.Open();
        CheckDatabase(database);
        const std::pair<const char*, const char*> tables[] = {{"Passwords", "Site"},
                                                              {"Categories", "Code"}};
        for (const auto& [name, key] : tables) {
            // A mutated catalogue may lack a table; skipping it still lets the other be tried. An
            // exception, by contrast, ends the loop for both.
            if (!database.TableExists(name))
                continue;
            TABSTable table;
            table.SetDatabaseName("Fuzz");
            table.SetTableName(name);
            scan(table, "");
            scan(table, key);
            readInOrder(name, key);
            // The table still has the index fields of the second scan set when the row is
            // inserted.
            table.Open();
            table.Insert();
            table.Fields()[0].SetAsString("fuzz row");
            table.Post();
            table.Close();
        }
    } catch (const Exception&) {
        // Damage found and reported: the answer wanted.
    }
    // Closing a damaged file may raise as well, so it has its own try.
    try {
        database.Close();
    } catch (const Exception&) {
    }
}

} // namespace korvane::fuzz
