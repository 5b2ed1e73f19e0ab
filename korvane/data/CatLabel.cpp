/*
 * Joins sites to category labels through the category code, read-only and sorted by site. A site
 * whose code matches no category yields no row.
 */
#include "korvane/data/CatLabel.h"

#include "korvane/data/TableModule.h"

namespace korvane {

TCatLabelMod::TCatLabelMod() {
    ABSCatLabelQry.SetDatabaseName("ABSData");
    ABSCatLabelQry.SetReadOnly(true);
    ABSCatLabelQry.SetSQL({"Select p.Site, c.Label from Passwords p, Categories c",
                           "where p.Category = c.code", "order by p.Site"});
    ABSCatLabelQrySite = &addTextField(ABSCatLabelQry, "Site", 255);
    ABSCatLabelQryLabel = &addTextField(ABSCatLabelQry, "Label", 25);
}

} // namespace korvane
