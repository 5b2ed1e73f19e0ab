#pragma once

#include "legacy/tables/FieldTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane::legacy {

// The ".dat" file of a legacy table: header, field definitions, then the records.
// All integers little-endian; names are length-prefixed (one length byte, then the
// characters, padded to the width).
//
// Long header, version 4.49 and above (284 bytes):
//   0 int32 sequenceValue   largest row id issued so far
//   4 [256] sequenceName    name of the row-id column, "id" when empty
// 260 int32 fieldCount
// 264 int32 recordCount
// 268 float64 version       4.5 for tables this layer creates
// 276 uint8 ShowAutoInc     252 row id hidden, 240 row id shown as a column
// 277 uint8 blobCompressed
// 278 uint8 cipherUsed, uint8 padding
// 280 int32 state           change counter
//
// Short header, versions below 4.49 (56 bytes):
//   0 int32 sequenceValue, 4 [24] sequenceName, 28 int32 fieldCount, 32 int32 recordCount,
//  36 unused[4], 40 float64 version, 48 uint8 ShowAutoInc, 49 uint8 blobCompressed,
//  50 uint8 cipherUsed + padding, 52 int32 state
//
// Field definition: name [256, or 21 up to version 4.499], uint8 type, padding[2],
// int32 stored size, uint8 required, padding[3].

enum class HeaderLayout { Short, Long };

// Where the header's fields lie in a layout. From ShowAutoInc on, both layouts have the same
// run of fields: blobCompressed, cipherUsed and padding at +1, +2, +3, state at +4.
struct HeaderOffsets {
    std::size_t sequenceName;
    std::size_t sequenceNameWidth;
    std::size_t fieldCount;
    std::size_t recordCount;
    std::size_t version;
    std::size_t showAutoInc;
};
inline constexpr HeaderOffsets kLongHeader{4, 256, 260, 264, 268, 276};
inline constexpr HeaderOffsets kShortHeader{4, 24, 28, 32, 40, 48};

// Versions are float64 values, so each bound lies between two versions that exist.
// A version read at the short layout's offset is taken when it lies above this one...
inline constexpr double kShortLayoutVersionFloor = 1.11;
// ...and the long header, with its 256-byte names, is that of the versions above this one.
inline constexpr double kLongLayoutVersionFloor = 4.499;
// No version that can be read lies at or above this one.
inline constexpr double kVersionCeiling = 4.501;
// A file of at most this many bytes is not searched for the long layout's version.
inline constexpr std::uint64_t kLongLayoutFileSizeFloor = 272;

// A field definition: the name in this width, then the type byte, then at these offsets from
// the type byte the stored size and the required flag; the whole definition is the name's
// width and kFieldTailSize bytes.
inline constexpr std::size_t kLongFieldNameWidth = 256;
inline constexpr std::size_t kShortFieldNameWidth = 21;
inline constexpr std::size_t kFieldSizeOffset = 3;
inline constexpr std::size_t kFieldRequiredOffset = 7;
inline constexpr std::size_t kFieldTailSize = 11;

inline constexpr double kCurrentTableVersion = 4.5;
inline constexpr std::uint8_t kRowIdHidden = 252;
inline constexpr std::uint8_t kRowIdShown = 240;
inline constexpr std::size_t kLongHeaderSize = 284;
inline constexpr std::size_t kShortHeaderSize = 56;

struct TableHeader {
    std::int32_t sequenceValue = 0;
    std::string sequenceName;
    std::int32_t fieldCount = 0;
    std::int32_t recordCount = 0;
    double version = kCurrentTableVersion;
    std::uint8_t showAutoInc = kRowIdHidden;
    std::uint8_t blobCompressed = 0;
    std::uint8_t cipherUsed = 0;
    std::uint8_t cipherPadding = 0;
    std::int32_t state = 0;
    HeaderLayout layout = HeaderLayout::Long;

    std::string rowIdName() const { return sequenceName.empty() ? "id" : sequenceName; }
};

// Finds version and layout from the file's first bytes (up to 284 of them) and its size.
void recogniseVersion(const unsigned char* start, std::size_t available, std::uint64_t fileSize,
                      double& version, HeaderLayout& layout);
// Refuses versions this layer cannot read, naming the table.
void checkTableVersion(double version, const std::string& tableName);

std::size_t headerSize(HeaderLayout layout);
std::size_t fieldNameWidth(double version);
std::size_t fieldDefinitionSize(double version);

TableHeader decodeHeader(const unsigned char* bytes, HeaderLayout layout, double version);
std::vector<unsigned char> encodeHeader(const TableHeader& header);

// A field as stored, with its place in a record.
struct StoredField {
    std::string name;
    TLegacyFieldType type = TLegacyFieldType::ftUnknown;
    std::int32_t size = 0;
    bool required = false;
    std::int32_t offset = 0;
};

// Throws when the type code is unknown.
StoredField decodeFieldDefinition(const unsigned char* bytes, double version);
void encodeFieldDefinition(const StoredField& field, double version, unsigned char* out);

// Bytes for one flag bit per item, least significant bit first.
inline constexpr std::size_t flagBytes(std::size_t count) {
    constexpr std::size_t bitsPerByte = 8;
    return (count + bitsPerByte - 1) / bitsPerByte;
}

// Where things lie in the records of a table. A record slot is the fields (R bytes), then
// the info area of I bytes: int32 row id, F bytes of NULL flags (bit i mod 8 of byte i div 8
// set = field i is NULL), 13 bytes of check text for encrypted tables, zero to the end.
struct RecordLayout {
    static constexpr std::int32_t kRowIdSize = 4;
    static constexpr std::int32_t kCheckTextSize = 13;
    static constexpr std::int32_t kMinInfoSize = 32;
    // Tables older than kPerFieldNullFlagsVersion have this many NULL flag bytes whatever
    // their field count.
    static constexpr double kPerFieldNullFlagsVersion = 1.24;
    static constexpr std::int32_t kOldNullFlagSize = 8;

    std::uint64_t dataStart = 0;   // H: header and field definitions
    std::int32_t fieldsSize = 0;   // R
    std::int32_t nullFlagSize = 0; // F
    std::int32_t infoSize = 0;     // I = max(32, F + 17)
    std::int32_t slotSize() const { return fieldsSize + infoSize; }
    std::int32_t rowIdOffset() const { return fieldsSize; }
    std::int32_t nullFlagsOffset() const { return fieldsSize + kRowIdSize; }
    std::uint64_t slotOffset(std::int32_t slot) const {
        return dataStart + static_cast<std::uint64_t>(slot) * slotSize();
    }
};

// Sets each field's offset and computes the layout.
RecordLayout layRecords(std::vector<StoredField>& fields, const TableHeader& header);

// Length-prefixed names in a field of the given width.
std::string readPrefixedName(const unsigned char* bytes, std::size_t width);
void writePrefixedName(const std::string& name, std::size_t width, unsigned char* out);

} // namespace korvane::legacy
