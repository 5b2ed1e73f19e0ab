/*
 * Decides whether a typed label can serve as a category name and words the reason when it cannot;
 * the tests run in turn and the first one that fails gives the message.
 */
#include "korvane/dialogs/CategoryRules.h"

#include "platform/os/CodePage.h"

namespace korvane {

namespace {

bool codePageHolds(const QString& text) {
    return !uncodableCharacter(text.toStdString());
}

} // namespace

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
    // The message quotes the spelling of the existing category: "bank" beside "Bank" is refused
    // with "Bank" named.
    for (const QString& other : otherLabels)
        if (label.compare(other, Qt::CaseInsensitive) == 0)
            return "There is already a category \"" + other + "\". Please choose another label.";
    return {};
}

} // namespace korvane
