/*
 * Keeps names and values in two parallel vectors, where one index denotes one pair. Add and Clear
 * change both together, because Count looks at the names alone. Lookups scan from the front, so
 * duplicates may be stored but the earliest one answers.
 */
#include "korvane/NameValuePairs.h"

#include "platform/os/Collation.h"

namespace korvane {

int TNameValuePairs::Add(const std::string& Name, const std::string& Value) {
    FNames.push_back(Name);
    FValues.push_back(Value);
    return Count() - 1;
}

void TNameValuePairs::Clear() {
    FNames.clear();
    FValues.clear();
}

std::string TNameValuePairs::GetValue(const std::string& Name) const {
    for (int i = 0; i < Count(); ++i)
        if (compareTextIgnoringAsciiCase(FNames[i], Name) == 0)
            return FValues[i];
    // A stored pair with an empty value gives the same result.
    return {};
}

std::string TNameValuePairs::GetName(const std::string& Value) const {
    for (int i = 0; i < Count(); ++i)
        if (FValues[i] == Value)
            return FNames[i];
    return {};
}

std::string TNameValuePairs::GetValue(int Index) const {
    return Index >= 0 && Index < Count() ? FValues[Index] : std::string();
}

std::string TNameValuePairs::GetName(int Index) const {
    return Index >= 0 && Index < Count() ? FNames[Index] : std::string();
}

} // namespace korvane
