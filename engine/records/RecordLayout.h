#pragma once

#include "engine/storage/FieldTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::engine {

// A field as the record layer sees it: the definition plus its place in a record.
struct TABSFieldDef {
    std::string name;
    int32_t objectId = -1;
    TABSAdvancedFieldType advancedType = TABSAdvancedFieldType::aftUnknown;
    uint32_t size = 0; // declared size (characters or bytes); ignored for fixed-size types
    // Derived by the layout:
    TABSBaseFieldType baseType = TABSBaseFieldType::bftUnknown;
    uint32_t recordSize = 0;
    uint32_t offset = 0;
};

// The fixed-length record of a table, the same on disk and in memory:
//   ceil(f / 8) bytes of null bitmap (bit i set = field i is null, LSB first),
//   then every field at its offset with its record size, in definition order, no gaps.
// Fields are numbered from 0.
class TABSRecordLayout {
public:
    // Derives sizes and offsets. BLOB fields are refused until BLOB pages exist.
    explicit TABSRecordLayout(std::vector<TABSFieldDef> fields);

    int fieldCount() const { return static_cast<int>(fields_.size()); }
    const TABSFieldDef& field(int fieldNo) const;
    // The number of the field of that name, compared without case; -1 if absent.
    int fieldNo(std::string_view name) const;
    uint32_t recordSize() const { return recordSize_; }
    uint32_t nullBitmapSize() const { return nullBitmapSize_; }

    // A record with every field null and all other bytes zero.
    std::vector<uint8_t> newRecord() const;

    bool isNull(const uint8_t* record, int fieldNo) const;
    void setNull(uint8_t* record, int fieldNo) const;
    // Copies the field's record bytes to dest; false (dest untouched) when the field is null.
    bool getField(const uint8_t* record, int fieldNo, void* dest) const;
    // Stores a value given in the field's record format; nullptr stores null. Text is cut
    // at the declared size and zero-filled; empty text stores null.
    void setField(uint8_t* record, int fieldNo, const void* value) const;

    // 8-bit text fields: nullopt when null.
    std::optional<std::string> getString(const uint8_t* record, int fieldNo) const;
    void setString(uint8_t* record, int fieldNo, std::string_view text) const;

private:
    void checkFieldNo(int fieldNo) const;

    std::vector<TABSFieldDef> fields_;
    uint32_t nullBitmapSize_ = 0;
    uint32_t recordSize_ = 0;
};

} // namespace korvane::engine
