#pragma once

#include "platform/db/DataSet.h"

#include <string>

namespace korvane {

// The named field of the dataset's current row as text; empty for a null field or no row.
std::string DSFieldStr(db::TDataSet& DataSet, const std::string& Field);

// Walks from the first row to the first whose Site is exactly Site and leaves it current.
// False when there is none; the last row stays current.
bool LocateSite(db::TDataSet& DataSet, const std::string& Site);

// Makes current the first row whose Site begins with Text, compared without regard to the
// case of the letters A to Z; without a match the selection stays where it was. The
// dataset's controls are not redrawn during the walk.
void LocateSiteByPrefix(db::TDataSet& DataSet, const std::string& Text);

} // namespace korvane
