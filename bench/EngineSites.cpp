/*
 * Runs the benchmark's inserts, lookups and scans on the Passwords table through the data modules.
 * The constructor connects the database and the destructor closes it; in between, each workload
 * opens the table or query it needs and closes it again, so none relies on a table left open by
 * another. The two inserts share setFields and differ in where the commits fall.
 */
#include "bench/EngineSites.h"

#include "engine/api/ABSQuery.h"

namespace korvane::bench {

EngineSites::EngineSites(const std::string& path, const std::string& password, bool create) {
    modules_.DataMod.SetDatabaseFileName(path);
    modules_.DataMod.SetPassword(password);
    if (create)
        modules_.DataMod.CreateDatabase();
    modules_.DataMod.Open();
    // The schema is set up through the open connection, so this follows Open. The table is then
    // closed, as the workloads open it themselves.
    if (create) {
        modules_.SetUpSchema();
        modules_.PasswordMod.Close();
    }
}

EngineSites::~EngineSites() {
    modules_.DataMod.Close();
}

// Fills the record being inserted, so it is called between Insert and Post.
void EngineSites::setFields(const SiteRow& row) {
    TPasswordMod& sites = modules_.PasswordMod;
    sites.SetSite(row.Site);
    sites.SetUserName(row.UserName);
    sites.SetNote(row.Note);
    sites.SetURL(row.URL);
    sites.SetPassword(SecretString(row.Password));
    sites.SetCategory(row.Category);
}

void EngineSites::insertEachCommitted(const std::vector<SiteRow>& rows) {
    // As the program adds a site: open the table, insert, post, close.
    TPasswordMod& sites = modules_.PasswordMod;
    for (const SiteRow& row : rows) {
        sites.Open();
        sites.Insert();
        setFields(row);
        sites.Post();
        sites.Close();
    }
}

void EngineSites::insertInOneTransaction(const std::vector<SiteRow>& rows) {
    TPasswordMod& sites = modules_.PasswordMod;
    engine::TABSDatabase& database = modules_.DataMod.ABSDatabase;
    // The transaction spans the opening of the table, all the rows and its closing, so one Commit
    // covers them all.
    database.StartTransaction();
    sites.Open();
    for (const SiteRow& row : rows) {
        sites.Insert();
        setFields(row);
        sites.Post();
    }
    sites.Close();
    database.Commit();
}

std::size_t EngineSites::findSites(const std::vector<std::string>& sites) {
    TPasswordMod& table = modules_.PasswordMod;
    // FindKey looks the site up by this index, which is chosen before the table is opened. Reading
    // the user name makes a hit fetch the record's data too; a site with an empty user name is not
    // counted.
    table.SetIndexFieldNames("Site");
    table.Open();
    std::size_t found = 0;
    for (const std::string& site : sites)
        if (table.FindKey(site) && !table.UserName().empty())
            ++found;
    table.Close();
    return found;
}

std::size_t EngineSites::readAllInSiteOrder() {
    // The program's all-sites query, as it is written there.
    engine::TABSQuery query;
    query.SetDatabaseName("ABSData");
    query.SetSQL({"Select * from Passwords", "  order by site"});
    query.Open();
    std::size_t bytes = 0;
    // Turning every field into text makes the scan read whole rows, and the summed lengths give a
    // figure that depends on what was read.
    for (query.First(); !query.Eof(); query.Next())
        for (int i = 0; i < query.FieldCount(); ++i)
            bytes += query.Fields()[i].AsString().size();
    query.Close();
    return bytes;
}

std::string EngineSites::firstSite() {
    TPasswordMod& table = modules_.PasswordMod;
    // With this index, First gives the lowest site in index order, not the first row inserted.
    table.SetIndexFieldNames("Site");
    table.Open();
    table.ABSPasswordTbl.First();
    std::string site = table.Site();
    table.Close();
    return site;
}

} // namespace korvane::bench
