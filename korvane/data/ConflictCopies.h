#pragma once

#include <string>
#include <vector>

namespace korvane {

// The copies that sync programs leave beside a vault file changed in two places at once, by
// the names they give them: "Data.sync-conflict-20270103-151500-ABCDEFG.abs",
// "Data (conflicted copy 2027-01-03).abs" and the like, "Data.abs.orig". Full paths, sorted;
// none when the folder cannot be read.
std::vector<std::string> findConflictCopies(const std::string& vaultPath);

// Whether a file name beside the vault named vaultName is such a copy.
bool isConflictCopyName(const std::string& name, const std::string& vaultName);

} // namespace korvane
