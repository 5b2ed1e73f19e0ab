#pragma once

#include "platform/db/FieldTypes.h"

#include <optional>
#include <string>

namespace korvane::db {

class TDataSet;

// A column of a dataset as the program sees it: reads and writes the value of the
// dataset's current record (or of the record the dataset is calculating or reading for a
// grid). A field is either persistent (made by the program and added to Fields() before
// the dataset opens) or a default field (made from the field definitions at open and
// removed at close). Text is UTF-8.
class TField {
public:
    TField(std::string fieldName, TFieldType dataType, int size = 0,
           TFieldKind fieldKind = TFieldKind::fkData);
    TField(const TField&) = delete;
    TField& operator=(const TField&) = delete;
    virtual ~TField() = default;

    const std::string& FieldName() const { return fieldName_; }
    TFieldType DataType() const { return dataType_; }
    int Size() const { return size_; }
    TFieldKind FieldKind() const { return fieldKind_; }
    bool Calculated() const { return fieldKind_ == TFieldKind::fkCalculated; }
    // 1-based position of the field's definition while the dataset is open; 0 for a
    // calculated field or a closed dataset.
    int FieldNo() const { return fieldNo_; }
    // Position in the dataset's Fields().
    int Index() const { return index_; }
    TDataSet* DataSet() const { return dataSet_; }

    // The column title; the field name unless set.
    std::string DisplayLabel() const { return displayLabel_.value_or(fieldName_); }
    void SetDisplayLabel(const std::string& label) { displayLabel_ = label; }
    // Width in characters; the size of a string field, 10 for other types, unless set.
    int DisplayWidth() const;
    void SetDisplayWidth(int width) { displayWidth_ = width; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible) { visible_ = visible; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool Required() const { return required_; }
    void SetRequired(bool required) { required_ = required; }

    // Null when the dataset is closed or has no current record.
    FieldValue Value() const;
    bool IsNull() const { return !Value().has_value(); }
    // The value's text; empty for null.
    std::string AsString() const { return Value().value_or(std::string()); }
    // Needs the dataset in edit or insert state (calculated fields: while calculating).
    virtual void SetAsString(const std::string& text);
    void Clear();

protected:
    void setValue(FieldValue value);

private:
    friend class TDataSet;
    friend class TFields;

    std::string fieldName_;
    TFieldType dataType_;
    int size_;
    TFieldKind fieldKind_;
    std::optional<std::string> displayLabel_;
    std::optional<int> displayWidth_;
    bool visible_ = true;
    bool readOnly_ = false;
    bool required_ = false;

    TDataSet* dataSet_ = nullptr;
    int index_ = -1;
    int fieldNo_ = 0;
    int calcSlot_ = -1; // position among the calculated values of a record
    bool defaultField_ = false;
};

// A text column of at most Size characters. Stored text is in an 8-bit code page, one byte
// per character; text set here is cut to Size characters, and the empty text makes the
// field null, as the stored form cannot tell the two apart.
class TStringField : public TField {
public:
    TStringField(std::string fieldName, int size, TFieldKind fieldKind = TFieldKind::fkData)
        : TField(std::move(fieldName), TFieldType::ftString, size, fieldKind) {}

    void SetAsString(const std::string& text) override;
};

// The first count characters of UTF-8 text (all of it when shorter).
std::string cutToCharacters(const std::string& utf8, int count);

} // namespace korvane::db
