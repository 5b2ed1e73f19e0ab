#pragma once

#include "korvane/data/CategoryCodes.h"

#include <QString>
#include <QStringList>

namespace korvane {

// Why label cannot name a category beside the labels of the other categories, as a message
// for the user; empty when it can. Refused: an empty label, the names of the reserved
// category and of the all-sites tab, characters the database's code page cannot hold, and
// a label another category has, all without regard to case.
QString CategoryLabelProblem(const QString& label, const QStringList& otherLabels);

} // namespace korvane
