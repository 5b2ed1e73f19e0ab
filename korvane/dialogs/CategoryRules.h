#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The code for a new category: one more than the largest of codes, read as numbers ("00"
// is 0), in decimal without leading zeros. Codes that are not numbers take no part. None
// when the next code would need three digits: codes are two characters wide.
std::optional<std::string> NextCategoryCode(const std::vector<std::string>& codes);

// Why label cannot name a category beside the labels of the other categories, as a message
// for the user; empty when it can. Refused: an empty label, the names of the reserved
// category and of the all-sites tab, characters the database's code page cannot hold, and
// a label another category has, all without regard to case.
QString CategoryLabelProblem(const QString& label, const QStringList& otherLabels);

} // namespace korvane
