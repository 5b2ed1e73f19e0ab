/*
 * Lays out fixed-length records and reads and writes their fields in buffers owned by the caller.
 * The constructor settles every offset once, and the other methods rely on these. A null is held
 * in the bitmap, and the writing methods keep it in step with the field bytes: a null field is
 * zeroed, and storing a non-empty value clears its bit.
 */
#include "engine/records/RecordLayout.h"

#include "engine/errors/ABSException.h"
#include "engine/errors/NativeErrors.h"
#include "engine/records/Bitmap.h"
#include "engine/records/RecordPage.h"
#include "platform/os/Collation.h"

#include <algorithm>
#include <cstring>

namespace korvane::engine {

TABSRecordLayout::TABSRecordLayout(std::vector<TABSFieldDef> fields) : fields_(std::move(fields)) {
    nullBitmapSize_ = static_cast<uint32_t>(bitmapBytes(fields_.size()));
    // Nine fields need a 2-byte bitmap, so field 0 starts at offset 2; if it takes 4 bytes, field
    // 1 starts at 6. The sum is kept in 64 bits until it has passed the size limit.
    uint64_t offset = nullBitmapSize_;
    for (auto& f : fields_) {
        f.baseType = baseTypeOf(f.advancedType);
        if (isBlobType(f.baseType))
            raise<nativeError::BlobNotSupported>(f.name.c_str());
        // No page is larger, and larger sizes would wrap the offsets.
        if (f.size > kMaxRecordSize)
            recordTooLarge();
        f.recordSize = fieldRecordSize(f.baseType, f.size);
        f.offset = static_cast<uint32_t>(offset);
        offset += f.recordSize;
    }
    if (offset > kMaxRecordSize)
        recordTooLarge();
    recordSize_ = static_cast<uint32_t>(offset);
}

void TABSRecordLayout::checkFieldNo(int fieldNo) const {
    if (fieldNo < 0 || fieldNo >= fieldCount())
        raise<nativeError::InvalidFieldNo>(fieldNo, fieldCount());
}

const TABSFieldDef& TABSRecordLayout::field(int fieldNo) const {
    checkFieldNo(fieldNo);
    return fields_[fieldNo];
}

// Returns the first match in definition order when two names differ only in the case of ASCII
// letters.
int TABSRecordLayout::fieldNo(std::string_view name) const {
    for (int i = 0; i < fieldCount(); ++i)
        if (compareTextIgnoringAsciiCase(fields_[i].name, name) == 0)
            return i;
    return -1;
}

std::vector<uint8_t> TABSRecordLayout::newRecord() const {
    std::vector<uint8_t> record(recordSize_, 0);
    for (int i = 0; i < fieldCount(); ++i)
        setNull(record.data(), i);
    return record;
}

bool TABSRecordLayout::isNull(const uint8_t* record, int fieldNo) const {
    checkFieldNo(fieldNo);
    // Field 10 is bit 2 of byte 1.
    return (record[fieldNo / 8] >> (fieldNo % 8)) & 1;
}

void TABSRecordLayout::setNull(uint8_t* record, int fieldNo) const {
    checkFieldNo(fieldNo);
    record[fieldNo / 8] |= static_cast<uint8_t>(1u << (fieldNo % 8));
    // Clearing the bytes too means that no former value stays in the record behind the null bit.
    std::memset(record + fields_[fieldNo].offset, 0, fields_[fieldNo].recordSize);
}

bool TABSRecordLayout::getField(const uint8_t* record, int fieldNo, void* dest) const {
    if (isNull(record, fieldNo))
        return false;
    const auto& f = fields_[fieldNo];
    // dest needs room for the field's whole recordSize, even when a text in it is short.
    std::memcpy(dest, record + f.offset, f.recordSize);
    return true;
}

void TABSRecordLayout::setField(uint8_t* record, int fieldNo, const void* value) const {
    checkFieldNo(fieldNo);
    const auto& f = fields_[fieldNo];
    if (value == nullptr) {
        setNull(record, fieldNo);
        return;
    }
    uint8_t* at = record + f.offset;
    // Zeroing comes before the copy, so value must not point into this same field. It also removes
    // the rest of a longer text stored earlier.
    std::memset(at, 0, f.recordSize);
    if (isAnsiTextType(f.baseType)) {
        const char* text = static_cast<const char*>(value);
        std::memcpy(at, text, strnlen(text, f.size));
    } else if (isWideTextType(f.baseType)) {
        const auto* text = static_cast<const uint8_t*>(value);
        // A wide text ends at a unit whose two bytes are both zero; testing one byte would stop at
        // "A", which is 0x0041.
        for (size_t i = 0; i < f.size && (text[2 * i] | text[2 * i + 1]); ++i) {
            at[2 * i] = text[2 * i];
            at[2 * i + 1] = text[2 * i + 1];
        }
    } else {
        // Fields that are not text are copied whole, so value must supply recordSize bytes.
        std::memcpy(at, value, f.recordSize);
    }
    // Judged on the stored bytes, so a text that starts with its terminator becomes null.
    bool emptyText = (isAnsiTextType(f.baseType) && at[0] == 0) ||
                     (isWideTextType(f.baseType) && at[0] == 0 && at[1] == 0);
    if (emptyText)
        setNull(record, fieldNo);
    else
        record[fieldNo / 8] &= static_cast<uint8_t>(~(1u << (fieldNo % 8)));
}

std::optional<std::string> TABSRecordLayout::getString(const uint8_t* record, int fieldNo) const {
    if (isNull(record, fieldNo))
        return std::nullopt;
    const auto& f = fields_[fieldNo];
    const char* at = reinterpret_cast<const char*>(record + f.offset);
    // The bound matters for a text that fills its field and has no NUL to stop at.
    return std::string(at, strnlen(at, f.recordSize));
}

void TABSRecordLayout::setString(uint8_t* record, int fieldNo, std::string_view text) const {
    const TABSFieldDef& f = field(fieldNo);
    // With a declared size of 4, "abcdef" is kept as "abcd".
    const std::string_view kept = text.substr(0, std::min<size_t>(text.size(), f.size));
    if (!isAnsiTextType(f.baseType)) {
        setField(record, fieldNo, std::string(kept).c_str());
        return;
    }
    // As stored, a text ends at its first NUL; an empty one is null.
    const size_t length = strnlen(kept.data(), kept.size());
    // Copied straight from the view, which need not end in a NUL; it must not refer to this
    // field's own bytes, as they are zeroed first.
    uint8_t* at = record + f.offset;
    std::memset(at, 0, f.recordSize);
    std::memcpy(at, kept.data(), length);
    if (length == 0)
        setNull(record, fieldNo);
    else
        record[fieldNo / 8] &= static_cast<uint8_t>(~(1u << (fieldNo % 8)));
}

} // namespace korvane::engine
