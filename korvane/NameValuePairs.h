#pragma once

#include <string>
#include <vector>

namespace korvane {

// An ordered list of pairs of strings, a name and a value. Lookups by name or value give the
// first match; positions out of range give the empty string.
class TNameValuePairs {
public:
    // Appends a pair; gives its index.
    int Add(const std::string& Name, const std::string& Value);
    void Clear();
    int Count() const { return static_cast<int>(FNames.size()); }
    // The value of the first pair whose name matches without regard to case, or empty.
    std::string GetValue(const std::string& Name) const;
    // The name of the first pair whose value matches exactly, or empty.
    std::string GetName(const std::string& Value) const;
    std::string GetValue(int Index) const;
    std::string GetName(int Index) const;

private:
    std::vector<std::string> FNames, FValues;
};

} // namespace korvane
