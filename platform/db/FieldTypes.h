#pragma once

#include "platform/os/Secret.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane::db {

// The platform's field types. Datasets of this system hold strings; the other types exist
// so that definitions read from a file can name them.
enum class TFieldType {
    ftUnknown,
    ftString,
    ftWideString,
    ftSmallint,
    ftInteger,
    ftLargeint,
    ftWord,
    ftAutoInc,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftBlob,
    ftMemo,
    ftWideMemo,
    ftGuid,
};

enum class TFieldKind { fkData, fkCalculated };

// One field's value in a record: absent means null. Text is UTF-8; a value of another type
// is held as its text form. The engine converts to and from its own storage at its boundary.
using FieldValue = std::optional<std::string>;

// A record as the dataset and its cursor exchange it: one value per field definition, in
// the order of the dataset's FieldDefs.
using RecordBuffer = std::vector<FieldValue>;

// Values may be passwords: whoever lets a record go wipes it first.
inline void wipeValues(std::vector<FieldValue>& values) {
    for (auto& value : values)
        if (value)
            wipeSecret(*value);
}

// A record's values as the dataset's fields show them: one value per field of Fields(),
// data and calculated, in field order (TField::Index()).
using RowValues = std::vector<FieldValue>;

// An opaque position of one record, valid while the record exists. Empty means none.
using TBookmark = std::string;

} // namespace korvane::db
