#pragma once

#include "bench/Workload.h"

#include <string>
#include <vector>

namespace korvane::bench {

// Writes a legacy file at path under password holding the sites (the last legacy layout,
// with Category, keyed on Site) and the 21 categories "00" to "20".
void writeLegacySites(const std::string& path, const std::string& password,
                      const std::vector<SiteRow>& rows);

} // namespace korvane::bench
