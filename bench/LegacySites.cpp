/*
 * Writes a legacy database file from plain rows of text, taking both tables through one routine
 * that defines, indexes and fills them. A table is tied to the database by name alone, so the
 * database object has to be named, pointed at its file and given its password before the first
 * table is made, and must outlive the last one.
 */
#include "bench/LegacySites.h"

#include "legacy/tables/ContainerFiles.h"
#include "legacy/tables/IndexFile.h"
#include "legacy/tables/TLegacyDatabase.h"
#include "legacy/tables/TLegacyTable.h"

#include <memory>

namespace korvane::bench {
namespace {

using enum legacy::TLegacyFieldType;
constexpr const char* kDatabaseName = "LegacyBench";

// Value i of a row goes to field i, so a row may not be longer than the field list. The key must
// be the name of one of the fields and also names the index: "Site" gives "Site_ndx".
void writeTable(const std::string& name, const std::vector<legacy::TLegacyFieldDef>& fields,
                const std::string& key, const std::vector<std::vector<std::string>>& rows) {
    legacy::TLegacyTable table;
    table.SetDatabaseName(kDatabaseName);
    table.SetTableName(name);
    table.FieldDefs() = fields;
    table.CreateTable();
    table.AddIndex(key + "_ndx", key, legacy::ixPrimary);
    table.Open();
    for (const auto& row : rows) {
        table.Insert();
        // An empty text is skipped, which leaves the field as Insert set it up.
        for (std::size_t i = 0; i < row.size(); ++i)
            if (!row[i].empty())
                table.Fields(static_cast<int>(i)).SetAsString(row[i]);
        table.Post();
    }
    table.Close();
}

} // namespace

void writeLegacySites(const std::string& path, const std::string& password,
                      const std::vector<SiteRow>& rows) {
    legacy::TLegacyDatabase database(std::make_shared<legacy::SingleFileContainerStore>());
    database.SetDatabaseName(kDatabaseName);
    database.SetDatabaseFileName(path);
    database.SetPassword(password);

    std::vector<std::vector<std::string>> sites;
    sites.reserve(rows.size());
    // The order of the values must match the field list given below.
    for (const SiteRow& row : rows)
        sites.push_back({row.Site, row.UserName, row.Note, row.URL, row.Password, row.Category});
    writeTable("Passwords",
               {{"Site", ftString, 255},
                {"UserName", ftString, 40},
                {"Note", ftString, 255},
                {"URL", ftString, 255},
                {"Password", ftString, 40},
                {"Category", ftString, 2}},
               "Site", sites);

    // Label before code, as in the field list below, although the key is the second column.
    std::vector<std::vector<std::string>> categories{{"None", "00"}};
    for (int code = 1; code <= 20; ++code)
        categories.push_back(
            {"Category " + std::to_string(code),
             std::string{static_cast<char>('0' + code / 10), static_cast<char>('0' + code % 10)}});
    writeTable("Categories", {{"Label", ftString, 25}, {"Code", ftString, 2}}, "Code", categories);
    database.Close();
}

} // namespace korvane::bench
