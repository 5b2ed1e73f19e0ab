#include "korvane/data/SecretField.h"

#include <string>

namespace korvane {

SecretString secretValue(const db::TField& field) {
    return SecretString(field.AsString());
}

void setSecretValue(db::TField& field, const SecretString& value) {
    // The field takes its text as a std::string only.
    std::string text(value.view());
    const WipeAtExit wipe([&text] { wipeSecret(text); });
    field.SetAsString(text);
}

} // namespace korvane
