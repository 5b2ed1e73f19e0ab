/*
 * Owns a dataset's fields and finds them by position or by name. New fields come in through add,
 * which refuses them while the dataset is active or when the name is taken. Every field stores its
 * own position, and both methods that change the list keep that number right.
 */
#include "Fields.h"

#include "platform/db/DataSet.h"
#include "platform/os/Collation.h"

#include <algorithm>

namespace korvane::db {

TField& TFields::operator[](int index) const {
    if (index < 0 || index >= Count())
        raiseDatabaseError(errors::kFieldIndexOutOfBounds, std::to_string(index));
    return *fields_[static_cast<size_t>(index)];
}

TField* TFields::FindField(std::string_view name) const {
    for (const auto& field : fields_)
        if (compareTextIgnoringAsciiCase(field->FieldName(), name) == 0)
            return field.get();
    return nullptr;
}

TField& TFields::FieldByName(std::string_view name) const {
    TField* field = FindField(name);
    if (!field)
        raiseDatabaseError(errors::kFieldNotFound, name);
    return *field;
}

void TFields::add(std::unique_ptr<TField> field) {
    if (dataSet_.Active())
        raiseDatabaseError(errors::kOpenDataSet);
    if (FindField(field->FieldName()))
        raiseDatabaseError(errors::kDuplicateFieldName, field->FieldName());
    field->dataSet_ = &dataSet_;
    // Count() is read before the push, so it is the position the field is about to take.
    field->index_ = Count();
    fields_.push_back(std::move(field));
}

void TFields::removeDefaultFields() {
    std::erase_if(fields_, [](const auto& field) { return field->defaultField_; });
    // Erasing closes the gaps: if fields 0 and 2 remain of three, field 2 must become 1.
    for (size_t i = 0; i < fields_.size(); ++i)
        fields_[i]->index_ = static_cast<int>(i);
}

} // namespace korvane::db
