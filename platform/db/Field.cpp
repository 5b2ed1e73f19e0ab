#include "Field.h"

#include "platform/db/DataSet.h"

namespace korvane::db {

TField::TField(std::string fieldName, TFieldType dataType, int size, TFieldKind fieldKind)
    : fieldName_(std::move(fieldName)), dataType_(dataType), size_(size), fieldKind_(fieldKind) {}

int TField::DisplayWidth() const {
    if (displayWidth_)
        return *displayWidth_;
    return dataType_ == TFieldType::ftString || dataType_ == TFieldType::ftWideString ? size_ : 10;
}

FieldValue TField::Value() const {
    if (!dataSet_)
        return std::nullopt;
    const FieldValue* value = dataSet_->fieldValue(*this);
    return value ? *value : std::nullopt;
}

void TField::SetAsString(const std::string& text) {
    setValue(text);
}

void TField::Clear() {
    setValue(std::nullopt);
}

void TField::setValue(FieldValue value) {
    // Once moved into the record, value holds the text it replaced (a string moved into one
    // that has room of its own is handed that room); if refused, the new text. Either may be
    // a password.
    const WipeAtExit wipe([&value] {
        if (value)
            wipeSecret(*value);
    });
    if (!dataSet_)
        throw EDatabaseError(formatMessage(errors::kFieldReadOnly, fieldName_));
    dataSet_->setFieldValue(*this, std::move(value));
}

void TStringField::SetAsString(const std::string& text) {
    if (text.empty())
        setValue(std::nullopt);
    else
        setValue(cutToCharacters(text, Size()));
}

std::string cutToCharacters(const std::string& utf8, int count) {
    // Every character of the 8-bit code page is one code point here, and a code point the
    // code page lacks becomes one substitute byte, so characters are counted as code points:
    // lead bytes, not continuation bytes (10xxxxxx).
    int seen = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            if (seen == count)
                return utf8.substr(0, i);
            ++seen;
        }
    }
    return utf8;
}

} // namespace korvane::db
