#pragma once

#include "korvane/data/CsvReader.h"
#include "korvane/data/ImportLayouts.h"
#include "korvane/data/ImportText.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace korvane {

class TDataModules;

// What the vault holds that an import must fit: its sites, its categories and the widths
// of the fields.
struct TVaultState {
    std::set<std::string> Sites;
    std::vector<std::pair<std::string, std::string>> Categories; // code, label
    std::array<size_t, siteFieldCount> Widths{};                 // of the Category: its label
};

// Reads the vault's state through the data modules.
TVaultState readVaultState(TDataModules& modules);

// Why a record of the file will not go in as it is.
enum class TImportProblemKind {
    Existing,    // its Site is in the vault already, or on an earlier line
    TooWide,     // a value is wider than its field
    Uncodable,   // a value holds a character the vault's code page cannot hold
    Malformed,   // the record is not well-formed delimited text
    Unnamed,     // neither a Site nor a URL to take one from
    NoCodeLeft,  // a new category, but every category code is given out
    UnknownCode, // a Korvane export's category code names no category of this vault
};

struct TImportProblem {
    TImportProblemKind Kind;
    int Line = 0;
    std::string Text; // for the user: "Line 4: ..."
};

// A record of the file as a site, UTF-8, every value whole.
struct TImportSite {
    int Line = 0;
    std::array<SecretString, siteFieldCount> Values;
    // The Category: a code of the vault, or empty with the label of a new category.
    std::string NewCategoryLabel;
    bool Exists = false;
    // The Site under which it is kept beside the existing one.
    std::string SecondName;
    bool TooWide = false;
    // Uncodable or unnamed: it cannot go in at all.
    bool Refused = false;
};

struct TImportPlan {
    std::vector<TImportSite> Sites;
    std::vector<TImportProblem> Problems;
    std::array<size_t, siteFieldCount> Widths{};
    bool has(TImportProblemKind kind) const;
};

// What becomes of each record, by the layout's columns; nothing is written. Records of
// only empty values are left out.
TImportPlan planImport(const TCsvTable& table, const TImportLayout& layout, TTextEncoding encoding,
                       const TVaultState& vault);

// The same for a whole file's bytes: read in the layout's format and the encoding, then
// planned. ECsvError, with a message for the user, for a file that holds no text or nothing
// to import (empty, blank, a first line of names only).
TImportPlan planText(std::string_view bytes, const TImportLayout& layout, TTextEncoding encoding,
                     const TVaultState& vault);

enum class TExistingChoice { Skip, Replace, KeepBoth };

// The user's answers to the problems of a plan.
struct TImportChoices {
    TExistingChoice Existing = TExistingChoice::Skip;
    // Cut wide values to their field; otherwise such a record is skipped.
    bool CutWide = false;
    // The sites of these lines that exist already: another choice than Existing.
    std::map<int, TExistingChoice> ExistingOnLine;

    TExistingChoice existingFor(int line) const;
};

struct TImportResult {
    int Added = 0, Replaced = 0, Skipped = 0;
};

// Writes the plan into the vault in one transaction, after beforeWriting (the automatic
// backup): when it says no or throws, nothing is written, and the result is none. Any
// failure rolls the whole import back and passes on. progress gets the percentage of
// records done.
std::optional<TImportResult> runImport(TDataModules& modules, const TImportPlan& plan,
                                       const TImportChoices& choices,
                                       const std::function<bool()>& beforeWriting,
                                       const std::function<void(int percent)>& progress = {});

// The host of a URL ("https://user@www.example.com:8080/x" gives "www.example.com"),
// empty when it names none.
std::string hostOf(std::string_view url);

} // namespace korvane
