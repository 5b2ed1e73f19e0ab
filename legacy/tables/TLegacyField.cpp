/*
 * Gives one column's view of the owning table's record buffer; a field holds no value of its own,
 * only the binding in stored_. Reads go through IsNull first. Writes pass requireEditable and
 * change only the buffer, so the data manager sees them when the table posts.
 */
#include "legacy/tables/TLegacyField.h"

#include "legacy/tables/LegacyTableError.h"
#include "legacy/tables/TLegacyTable.h"
#include "platform/os/CodePage.h"

namespace korvane::legacy {

bool TLegacyField::IsNull() const {
    if (stored_ == kUnbound || table_.buffer_.empty()) {
        return true;
    }
    // An unposted record has no row id yet, so it reads as null during an insert.
    if (stored_ == kRowId) {
        return table_.state_ == TLegacyTable::State::Insert;
    }
    return isFieldNull(table_.buffer_, table_.data_->layout(), stored_);
}

std::string TLegacyField::AsAnsiString() const {
    if (IsNull()) {
        return {};
    }
    if (stored_ == kRowId) {
        return std::to_string(recordRowId(table_.buffer_, table_.data_->layout()));
    }
    const StoredField& field = table_.data_->fields()[stored_];
    return fieldText(field, table_.buffer_.data() + field.offset);
}

void TLegacyField::SetAsAnsiString(const std::string& text) {
    requireEditable();
    const StoredField& field = table_.data_->fields()[stored_];
    setFieldText(field, table_.buffer_.data() + field.offset, text);
    // The null flag is kept apart from the value bytes; without this the new text would still read
    // as null.
    setFieldNull(table_.buffer_, table_.data_->layout(), stored_, false);
}

std::string TLegacyField::AsString() const {
    return ansiToUtf8(AsAnsiString());
}

void TLegacyField::SetAsString(const std::string& utf8) {
    SetAsAnsiString(utf8ToAnsi(utf8));
}

void TLegacyField::Clear() {
    requireEditable();
    setFieldNull(table_.buffer_, table_.data_->layout(), stored_, true);
}

void TLegacyField::requireEditable() const {
    if (table_.state_ != TLegacyTable::State::Edit &&
        table_.state_ != TLegacyTable::State::Insert) {
        throw ELegacyTableError("TLegacyDataSet - Dataset not in edit or insert mode");
    }
    // kRowId and kUnbound are both negative, so one test refuses the row id and calculated fields
    // and keeps stored_ valid as an index.
    if (stored_ < 0) {
        throw ELegacyTableError("Field '" + FieldName() + "' cannot be modified");
    }
}

} // namespace korvane::legacy
