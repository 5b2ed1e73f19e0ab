/*
 * Compares two vaults and writes the differences the user picked into this one. Sites are read by
 * SQL into records that carry their category as a label instead of a code, so that records of two
 * vaults can be matched. diffVaults pairs them by Site and drops equal pairs; applyMerge walks the
 * result and deletes, edits or inserts rows here. Its writes, new categories included, share one
 * transaction, so a failure undoes them together.
 */
#include "korvane/data/VaultMerge.h"

#include "engine/api/ABSQuery.h"
#include "korvane/data/CategoryCodes.h"
#include "korvane/data/DataModules.h"
#include "korvane/data/SecretField.h"
#include "platform/os/ScopeGuard.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace korvane {
namespace {

constexpr const char* kNoCategory = "00";

// Any value may be a password.
std::vector<std::vector<SecretString>> rowsOf(const std::string& databaseName,
                                              const std::string& sql, size_t columns) {
    engine::TABSQuery query;
    query.SetDatabaseName(databaseName);
    query.SetSQLText(sql);
    query.Open();
    std::vector<std::vector<SecretString>> rows;
    for (; !query.Eof(); query.Next()) {
        std::vector<SecretString>& row = rows.emplace_back();
        for (size_t i = 0; i < columns; ++i)
            row.push_back(secretValue(query.Fields()[static_cast<int>(i)]));
    }
    query.Close();
    return rows;
}

// The categories only: nothing else of the vault is read for them.
std::vector<std::pair<std::string, std::string>> categoriesOf(const std::string& databaseName) {
    std::vector<std::pair<std::string, std::string>> categories;
    for (const auto& row : rowsOf(databaseName, "select Code, Label from Categories", 2))
        categories.emplace_back(row[0].view(), row[1].view());
    return categories;
}

std::string labelOf(const TVaultSites& vault, const std::string& code) {
    for (const auto& [known, label] : vault.Categories)
        if (known == code)
            return label;
    // A code naming no category is shown, as everywhere, under "None".
    for (const auto& [known, label] : vault.Categories)
        if (known == kNoCategory)
            return label;
    // Reached only when the vault has no category "00" either.
    return "None";
}

// Site is not compared, since diffVaults has already paired the two by it. Categories are compared
// by label: the same label under code "03" here and "07" there is no difference.
std::vector<std::string> differingFields(const TMergeSite& a, const TMergeSite& b) {
    std::vector<std::string> fields;
    const std::pair<const char*, bool> all[] = {
        {"UserName", a.UserName != b.UserName},
        {"Password", a.Password != b.Password},
        {"Note", a.Note != b.Note},
        {"URL", a.URL != b.URL},
        {"Category", a.Category != b.Category},
    };
    for (const auto& [name, differs] : all)
        if (differs)
            fields.push_back(name);
    return fields;
}

// The code of a category label in this vault, made when it has none.
class CategoryCodes {
public:
    explicit CategoryCodes(TDataModules& modules)
        : modules_(modules), known_(categoriesOf("ABSData")) {}
    // An exact match on the label, the first entry winning. A label not found is written to the
    // category table at once, inside the transaction applyMerge has open.
    std::string codeFor(const std::string& label) {
        for (const auto& [code, known] : known_)
            if (known == label)
                return code;
        std::vector<std::string> codes;
        codes.reserve(known_.size());
        for (const auto& entry : known_)
            codes.push_back(entry.first);
        const std::optional<std::string> code = NextCategoryCode(codes);
        if (!code)
            throw std::runtime_error(NoCategoryCodeLeft);
        TCategoryTMod& table = modules_.CategoryTMod;
        table.Open();
        table.Insert();
        table.SetCode(*code);
        table.SetLabelTxt(label);
        table.Post();
        table.Close();
        // Remembered so that the next site with this label gets the same code, not a second
        // category, and so that the next new label does not get this code again.
        known_.emplace_back(*code, label);
        return *code;
    }

private:
    TDataModules& modules_;
    std::vector<std::pair<std::string, std::string>> known_;
};

void writeFields(TPasswordMod& passwords, const TMergeSite& site, const std::string& category) {
    passwords.SetSite(site.Site);
    passwords.SetUserName(site.UserName);
    passwords.SetPassword(site.Password);
    passwords.SetNote(site.Note);
    passwords.SetURL(site.URL);
    passwords.SetCategory(category);
}

} // namespace

TMergeSite::TMergeSite(std::string site, std::string userName, std::string_view password,
                       std::string note, std::string url, std::string category)
    : Site(std::move(site)), UserName(std::move(userName)), Password(password),
      Note(std::move(note)), URL(std::move(url)), Category(std::move(category)) {}

TMergeSite TMergeSite::clone() const {
    return TMergeSite(Site, UserName, Password.view(), Note, URL, Category);
}

TVaultSites readVaultSites(const std::string& databaseName) {
    TVaultSites vault;
    // Read before the sites, because labelOf looks up each site's code in them.
    vault.Categories = categoriesOf(databaseName);
    const std::vector<std::vector<SecretString>> rows = rowsOf(
        databaseName, "select Site, UserName, Password, Note, URL, Category from Passwords", 6);
    for (const auto& row : rows)
        vault.Sites.emplace_back(std::string(row[0].view()), std::string(row[1].view()),
                                 row[2].view(), std::string(row[3].view()),
                                 std::string(row[4].view()),
                                 labelOf(vault, std::string(row[5].view())));
    return vault;
}

// The map both pairs the vaults and gives the result its order. A site of one vault leaves the
// other side empty; when a vault lists a Site twice, its last record stands.
std::vector<TMergeDifference> diffVaults(const TVaultSites& here, const TVaultSites& there) {
    std::map<std::string, TMergeDifference> bySite;
    for (const TMergeSite& site : here.Sites)
        bySite[site.Site].Here = site.clone();
    for (const TMergeSite& site : there.Sites)
        bySite[site.Site].There = site.clone();
    std::vector<TMergeDifference> differences;
    for (auto& [name, difference] : bySite) {
        difference.Site = name;
        if (difference.Here && difference.There) {
            difference.Fields = differingFields(*difference.Here, *difference.There);
            // Tested only for sites on both sides: a site on one side has no Fields either, and
            // would be dropped if this stood outside the branch.
            if (difference.Fields.empty())
                continue;
        }
        difference.Take = difference.Here ? TMergeSide::Here : TMergeSide::There;
        differences.push_back(std::move(difference));
    }
    return differences;
}

TMergeResult applyMerge(TDataModules& modules, const std::vector<TMergeDifference>& differences,
                        const std::function<void()>& beforeWriting) {
    // Runs before the transaction and its guard exist, so a throw here leaves nothing to roll
    // back.
    beforeWriting();
    TMergeResult result;
    TPasswordMod& passwords = modules.PasswordMod;
    modules.DataMod.StartTransaction();
    // A row still being edited or inserted is cancelled before the rollback. When Commit itself
    // fails the table is closed already, hence the test of Active() first.
    const auto rollBack = onFailure([&modules, &passwords] {
        if (passwords.Active() && passwords.ABSPasswordTbl.State() != db::TDataSetState::dsBrowse)
            passwords.Cancel();
        modules.DataMod.Rollback();
        passwords.Close();
    });
    CategoryCodes categories(modules);
    passwords.SetIndexFieldNames("Site");
    passwords.Open();
    for (const TMergeDifference& difference : differences) {
        if (difference.Take != TMergeSide::There)
            continue;
        const bool found = passwords.FindKey(difference.Site);
        // Taking the other side of a site that is missing there means deleting it here; a row
        // already gone is not counted.
        if (!difference.There) {
            if (found) {
                passwords.Delete();
                ++result.Deleted;
            }
            continue;
        }
        // Fetched before Edit or Insert, so that running out of category codes does not interrupt
        // a half-written row.
        const std::string code = categories.codeFor(difference.There->Category);
        // found comes from the table as it is now, not from difference.Here, so the row is edited
        // or inserted, and counted, by what the vault holds at this moment.
        found ? passwords.Edit() : passwords.Insert();
        writeFields(passwords, *difference.There, code);
        passwords.Post();
        ++(found ? result.Changed : result.Added);
    }
    passwords.Close();
    modules.DataMod.Commit();
    return result;
}

} // namespace korvane
