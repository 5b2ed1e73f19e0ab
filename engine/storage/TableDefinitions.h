#pragma once

#include "engine/storage/FieldTypes.h"
#include "engine/storage/IndexDef.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::engine {

// A value with its storage type, as definitions store defaults and check limits:
//   type (1 byte, TABSBaseFieldType), null flag (1 byte), then when not null a 32-bit
//   length and that many bytes.
struct TABSTypedValue {
    TABSBaseFieldType type = TABSBaseFieldType::bftUnknown;
    bool isNull = true;
    std::vector<uint8_t> bytes;
    bool operator==(const TABSTypedValue&) const = default;
};

struct TABSFieldDefinition {
    std::string name;
    int32_t objectId = -1;
    TABSBaseFieldType baseType = TABSBaseFieldType::bftUnknown;
    TABSAdvancedFieldType advancedType = TABSAdvancedFieldType::aftUnknown;
    int32_t size = 0;
    // Stored only for BLOB storage types.
    uint8_t blobCompressionAlgorithm = 0;
    uint8_t blobCompressionLevel = 0;
    int32_t blobBlockSize = 0;
    int64_t autoIncStep = 1;
    int64_t autoIncInitialValue = 0;
    int64_t autoIncMinValue = 0;
    int64_t autoIncMaxValue = 0;
    bool autoIncWrap = false;
    TABSTypedValue defaultValue;
    bool operator==(const TABSFieldDefinition&) const = default;
};

enum class TABSConstraintType : uint8_t {
    ctPrimaryKey = 0,
    ctForeignKey = 1,
    ctUnique = 2,
    ctNotNull = 3,
    ctCheck = 4,
};

struct TABSConstraintColumn {
    int32_t fieldId = -1;
    std::string fieldName;
    bool operator==(const TABSConstraintColumn&) const = default;
};

// Primary key and unique constraints name an index and list columns; not-null and check
// constraints name a column (ownerId/ownerName hold the index or the column).
struct TABSConstraintDef {
    TABSConstraintType type = TABSConstraintType::ctNotNull;
    std::string name;
    int32_t objectId = -1;
    int32_t schemaId = -1;
    int32_t tableId = -1;
    int32_t ownerId = -1;
    std::string schemaName;
    std::string tableName;
    std::string ownerName;
    std::vector<TABSConstraintColumn> columns;
    TABSTypedValue minValue;
    TABSTypedValue maxValue;
    bool operator==(const TABSConstraintDef&) const = default;
};

// A table's definitions file content. The stream, before zlib compression, holds in order:
// 1. fields: count (int32), then per field: name (ShortString), object id (int32), storage
//    type (1), engine type (1), size (int32); for BLOB storage types only: compression
//    algorithm (1), level (1), block size (int32); then auto-increment step, initial,
//    minimum and maximum (int64 each), wrap flag (1), default value (typed value).
// 2. indexes: count of stored (not temporary) ones (int32), then per index: name
//    (ShortString), object id (int32), index type (1), unique (1), primary (1), column
//    count (int32), root page (int32), then per column: field name (ShortString),
//    descending (1), case-insensitive (1), maximum indexed size (int32).
// 3. constraints: count (int32), then per constraint its type (1) and name (ShortString),
//    object id (int32); primary key and unique: schema, table and index ids (int32 each),
//    their names each as int32 (length + 1) and the ShortString, column count (int32) and
//    per column field id (int32) and name as int32 (length + 1) and ShortString; not null:
//    schema, table and column ids (int32 each), their names each as one byte (length + 1)
//    and the ShortString; check: as not null, then minimum and maximum (typed values).
// 4. record-page index root page (int32); 5. BLOB-page index root page (int32).
// ShortString: a length byte and up to 255 bytes of ANSI text.
struct TABSTableDefinitions {
    std::vector<TABSFieldDefinition> fields;
    std::vector<TABSIndexDef> indexes;
    std::vector<TABSConstraintDef> constraints;
    int32_t recordPageIndexRootPageNo = -1;
    int32_t blobPageIndexRootPageNo = -1;

    std::vector<uint8_t> toStream() const;
    // Native error 20189 when the stream is damaged.
    static TABSTableDefinitions fromStream(const std::vector<uint8_t>& stream);
};

} // namespace korvane::engine
