#pragma once

#include "platform/db/Field.h"

#include <memory>
#include <string_view>
#include <vector>

namespace korvane::db {

// The fields of one dataset, in order. Names match without regard to case.
class TFields {
public:
    explicit TFields(TDataSet& dataSet) : dataSet_(dataSet) {}

    // Adds a persistent field; only while the dataset is closed, and under a name not yet
    // taken (EDatabaseError otherwise).
    template <typename Field> Field& Add(std::unique_ptr<Field> field) {
        Field& added = *field;
        add(std::unique_ptr<TField>(std::move(field)));
        return added;
    }

    int Count() const { return static_cast<int>(fields_.size()); }
    TField& operator[](int index) const;
    TField* FindField(std::string_view name) const;
    // The named field; EDatabaseError "Field '...' not found" when there is none.
    TField& FieldByName(std::string_view name) const;

private:
    friend class TDataSet;
    void add(std::unique_ptr<TField> field);
    void removeDefaultFields();

    TDataSet& dataSet_;
    std::vector<std::unique_ptr<TField>> fields_;
};

} // namespace korvane::db
