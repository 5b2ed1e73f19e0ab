#include "korvane/dialogs/CategoryRules.h"

#include "platform/os/CodePage.h"

#include <algorithm>

namespace korvane {

namespace {

constexpr int largestCode = 99;

// The number a code stands for; none for a code that is not one or two digits.
std::optional<int> codeNumber(const std::string& code) {
    if (code.empty() || code.size() > 2 ||
        !std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi(code);
}

bool codePageHolds(const QString& text) {
    return !uncodableCharacter(text.toStdString());
}

} // namespace

std::optional<std::string> NextCategoryCode(const std::vector<std::string>& codes) {
    int largest = 0;
    for (const std::string& code : codes)
        largest = std::max(largest, codeNumber(code).value_or(0));
    if (largest >= largestCode)
        return std::nullopt;
    return std::to_string(largest + 1);
}

QString CategoryLabelProblem(const QString& label, const QStringList& otherLabels) {
    if (label.trimmed().isEmpty())
        return "Please type a label for the category.";
    // "None" holds the sites without a category; "All Sites" is how lists show it.
    for (const QString reserved : {"None", "All Sites"})
        if (label.compare(reserved, Qt::CaseInsensitive) == 0)
            return "The label \"" + label + "\" is reserved. Please choose another label.";
    if (!codePageHolds(label))
        return "The label \"" + label +
               "\" holds characters that cannot be stored. Please use only the letters, digits "
               "and signs of Western European languages.";
    for (const QString& other : otherLabels)
        if (label.compare(other, Qt::CaseInsensitive) == 0)
            return "There is already a category \"" + other + "\". Please choose another label.";
    return {};
}

} // namespace korvane
