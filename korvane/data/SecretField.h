#pragma once

#include "platform/db/Field.h"
#include "platform/os/Secret.h"

namespace korvane {

// The value of the current row in a column that may hold a password; empty for null or no
// row.
SecretString secretValue(const db::TField& field);
// Sets such a column; the copy the field's interface takes is wiped.
void setSecretValue(db::TField& field, const SecretString& value);

} // namespace korvane
