#pragma once

#include "platform/os/Secret.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane {

class TDataModules;

// A site as two vaults are compared: its fields, its category by label (codes are each
// vault's own). Moved, not copied: clone() makes a second one.
struct TMergeSite {
    std::string Site, UserName;
    SecretString Password;
    std::string Note, URL, Category;
    TMergeSite() = default;
    TMergeSite(std::string site, std::string userName, std::string_view password, std::string note,
               std::string url, std::string category);
    TMergeSite clone() const;
    bool operator==(const TMergeSite&) const = default;
};

struct TVaultSites {
    std::vector<TMergeSite> Sites;
    std::vector<std::pair<std::string, std::string>> Categories; // code, label
};

// The sites and categories of the connected database of that name.
TVaultSites readVaultSites(const std::string& databaseName);

enum class TMergeSide { Here, There };

// One Site on which the two vaults differ: on one side only, or on both with other values.
struct TMergeDifference {
    std::string Site;
    std::optional<TMergeSite> Here, There;
    // The names of the fields that differ, when the site is on both sides.
    std::vector<std::string> Fields;
    // What the merge keeps: a site only in the other vault is taken from it, anything else
    // stays as this vault has it, until the user says otherwise.
    TMergeSide Take = TMergeSide::Here;
};

// By Site, in the order of Site.
std::vector<TMergeDifference> diffVaults(const TVaultSites& here, const TVaultSites& there);

struct TMergeResult {
    int Added = 0, Changed = 0, Deleted = 0;
};

// Makes this vault take the other's side of every difference the user chose so: a site only
// there is added, one on both takes the other's values, one only here is deleted. Categories
// are matched by label; a label this vault lacks becomes a new category with the next code.
// One transaction, begun after beforeWriting (the automatic backup; when it throws, nothing
// is written); any failure rolls it all back and passes on.
TMergeResult applyMerge(TDataModules& modules, const std::vector<TMergeDifference>& differences,
                        const std::function<void()>& beforeWriting);

} // namespace korvane
