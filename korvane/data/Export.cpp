/*
 * Ties the export query to its database and statement; nothing is read until Open.
 */
#include "korvane/data/Export.h"

namespace korvane {

TExportMod::TExportMod() {
    ABSExportQry.SetDatabaseName("ABSData");
    ABSExportQry.SetSQL({"Select * from Passwords order by site"});
}

} // namespace korvane
