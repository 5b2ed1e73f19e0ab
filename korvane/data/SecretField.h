#pragma once

#include "platform/db/Field.h"
#include "platform/os/Secret.h"

namespace korvane {

// A password column's value of the current row; empty for null or no row.
SecretString secretValue(const db::TField& field);
// Sets a password column; the copy the field's interface takes is wiped.
void setSecretValue(db::TField& field, const SecretString& value);

} // namespace korvane
