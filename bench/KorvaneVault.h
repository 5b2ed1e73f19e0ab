#pragma once

#include "bench/Workload.h"
#include "korvane/data/DataModules.h"

#include <string>
#include <vector>

namespace korvane::bench {

// The sites inserted through Korvane's site table in one transaction of the open vault.
void writeSitesInOneTransaction(TDataModules& modules, const std::vector<SiteRow>& sites);

// Data.abs at path as Korvane makes it (created, then encrypted by a password change), with
// the sites in one transaction and a category for every code "01" to "20"; left open, as after
// a login.
void makeKorvaneVault(TDataModules& modules, const std::string& path, const std::string& password,
                      const std::vector<SiteRow>& sites);

} // namespace korvane::bench
