#include "korvane/data/VaultMerge.h"

#include "engine/api/ABSQuery.h"
#include "korvane/data/CategoryCodes.h"
#include "korvane/data/DataModules.h"
#include "platform/os/ScopeGuard.h"
#include "platform/os/Secret.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace korvane {
namespace {

constexpr const char* kNoCategory = "00";

std::vector<std::vector<std::string>> rowsOf(const std::string& databaseName,
                                             const std::string& sql, size_t columns) {
    engine::TABSQuery query;
    query.SetDatabaseName(databaseName);
    query.SetSQLText(sql);
    query.Open();
    std::vector<std::vector<std::string>> rows;
    for (; !query.Eof(); query.Next()) {
        std::vector<std::string>& row = rows.emplace_back();
        for (size_t i = 0; i < columns; ++i)
            row.push_back(query.Fields()[static_cast<int>(i)].AsString());
    }
    query.Close();
    return rows;
}

// The categories only: nothing else of the vault is read for them.
std::vector<std::pair<std::string, std::string>> categoriesOf(const std::string& databaseName) {
    std::vector<std::pair<std::string, std::string>> categories;
    for (auto& row : rowsOf(databaseName, "select Code, Label from Categories", 2))
        categories.emplace_back(std::move(row[0]), std::move(row[1]));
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
    return "None";
}

std::vector<std::string> differingFields(const TMergeSite& a, const TMergeSite& b) {
    std::vector<std::string> fields;
    const std::pair<const char*, std::string TMergeSite::*> all[] = {
        {"UserName", &TMergeSite::UserName}, {"Password", &TMergeSite::Password},
        {"Note", &TMergeSite::Note},         {"URL", &TMergeSite::URL},
        {"Category", &TMergeSite::Category},
    };
    for (const auto& [name, field] : all)
        if (a.*field != b.*field)
            fields.push_back(name);
    return fields;
}

// The code of a category label in this vault, made when it has none.
class CategoryCodes {
public:
    explicit CategoryCodes(TDataModules& modules)
        : modules_(modules), known_(categoriesOf("ABSData")) {}
    std::string codeFor(const std::string& label) {
        for (const auto& [code, known] : known_)
            if (known == label)
                return code;
        std::vector<std::string> codes;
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
    passwords.SetPassword(SecretString(site.Password));
    passwords.SetNote(site.Note);
    passwords.SetURL(site.URL);
    passwords.SetCategory(category);
}

} // namespace

TMergeSite::TMergeSite(std::string site, std::string userName, std::string password,
                       std::string note, std::string url, std::string category)
    : Site(std::move(site)), UserName(std::move(userName)), Password(password),
      Note(std::move(note)), URL(std::move(url)), Category(std::move(category)) {
    wipeSecret(password);
}

TMergeSite::TMergeSite(TMergeSite&& other) noexcept
    : Site(std::move(other.Site)), UserName(std::move(other.UserName)), Password(other.Password),
      Note(std::move(other.Note)), URL(std::move(other.URL)), Category(std::move(other.Category)) {
    wipeSecret(other.Password);
}

TMergeSite& TMergeSite::operator=(const TMergeSite& other) {
    if (this != &other) {
        wipeSecret(Password);
        Site = other.Site;
        UserName = other.UserName;
        Password = other.Password;
        Note = other.Note;
        URL = other.URL;
        Category = other.Category;
    }
    return *this;
}

TMergeSite& TMergeSite::operator=(TMergeSite&& other) noexcept {
    if (this != &other) {
        wipeSecret(Password);
        Site = std::move(other.Site);
        UserName = std::move(other.UserName);
        Password = other.Password;
        wipeSecret(other.Password);
        Note = std::move(other.Note);
        URL = std::move(other.URL);
        Category = std::move(other.Category);
    }
    return *this;
}

TMergeSite::~TMergeSite() {
    wipeSecret(Password);
}

TVaultSites readVaultSites(const std::string& databaseName) {
    TVaultSites vault;
    vault.Categories = categoriesOf(databaseName);
    std::vector<std::vector<std::string>> rows = rowsOf(
        databaseName, "select Site, UserName, Password, Note, URL, Category from Passwords", 6);
    for (auto& row : rows) {
        vault.Sites.emplace_back(std::move(row[0]), std::move(row[1]), row[2], std::move(row[3]),
                                 std::move(row[4]), labelOf(vault, row[5]));
        wipeSecret(row[2]);
    }
    return vault;
}

std::vector<TMergeDifference> diffVaults(const TVaultSites& here, const TVaultSites& there) {
    std::map<std::string, TMergeDifference> bySite;
    for (const TMergeSite& site : here.Sites)
        bySite[site.Site].Here = site;
    for (const TMergeSite& site : there.Sites)
        bySite[site.Site].There = site;
    std::vector<TMergeDifference> differences;
    for (auto& [name, difference] : bySite) {
        difference.Site = name;
        if (difference.Here && difference.There) {
            difference.Fields = differingFields(*difference.Here, *difference.There);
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
    beforeWriting();
    TMergeResult result;
    TPasswordMod& passwords = modules.PasswordMod;
    modules.DataMod.StartTransaction();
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
        if (!difference.There) {
            if (found) {
                passwords.Delete();
                ++result.Deleted;
            }
            continue;
        }
        const std::string code = categories.codeFor(difference.There->Category);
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
