/*
 * Runs a read-only query over Passwords, sorted by the SQL itself, and keeps a pointer to each of
 * its fields for the accessors to read. Events of the query are relayed to handlers that the owner
 * may assign later.
 */
#include "korvane/data/AllSites.h"

#include "korvane/data/TableModule.h"

namespace korvane {

TAllSitesMod::TAllSitesMod() {
    ABSAllSitesQry.SetDatabaseName("ABSData");
    ABSAllSitesQry.SetReadOnly(true);
    ABSAllSitesQry.SetSQL({"Select * from Passwords", "  order by site"});
    ABSAllSitesQrySite = &addTextField(ABSAllSitesQry, "Site", 255);
    ABSAllSitesQryUserName = &addTextField(ABSAllSitesQry, "UserName", 40);
    ABSAllSitesQryNote = &addTextField(ABSAllSitesQry, "Note", 255);
    ABSAllSitesQryURL = &addTextField(ABSAllSitesQry, "URL", 255);
    ABSAllSitesQryPassword = &addTextField(ABSAllSitesQry, "Password", 40);
    ABSAllSitesQryCategory = &addTextField(ABSAllSitesQry, "Category", 2);
    const auto forward = [](db::TDataSet::DataSetEvent& target) {
        // Refers to the member itself, so a handler assigned after construction is found at the
        // time of the event. This also ties the relays to this object's address: a copy would
        // still call the original's handlers.
        return [&target](db::TDataSet& dataSet) {
            if (target)
                target(dataSet);
        };
    };
    ABSAllSitesQry.AfterOpen = forward(AllSitesQryAfterOpen);
    ABSAllSitesQry.BeforeClose = forward(AllSitesQryBeforeClose);
    ABSAllSitesQry.AfterClose = forward(AllSitesQryAfterClose);
    ABSAllSitesQry.AfterScroll = forward(QueryAfterScroll);
}

bool TAllSitesMod::FindSite(const std::string& site) {
    // Keeps the current row when several rows share the site's name.
    if (!ABSAllSitesQry.IsEmpty() && Site() == site)
        return true;
    for (ABSAllSitesQry.First(); !ABSAllSitesQry.Eof(); ABSAllSitesQry.Next())
        if (Site() == site)
            return true;
    return false;
}

} // namespace korvane
