/*
 * Finds sites by walking a dataset's cursor from the first row, so the search itself moves the
 * current row. The exact search leaves the cursor where the walk ended; the prefix search puts it
 * back when nothing matches.
 */
#include "korvane/SiteLocate.h"

#include "platform/os/Collation.h"
#include "platform/os/ScopeGuard.h"

namespace korvane {

std::string DSFieldStr(db::TDataSet& DataSet, const std::string& Field) {
    return DataSet.FieldByName(Field).AsString();
}

bool LocateSite(db::TDataSet& DataSet, const std::string& Site) {
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next())
        if (DSFieldStr(DataSet, "Site") == Site)
            return true;
    return false;
}

void LocateSiteByPrefix(db::TDataSet& DataSet, const std::string& Text) {
    if (Text.empty() || !DataSet.Active())
        return;
    DataSet.DisableControls();
    // Declared right after the disabling, so the controls come back on every way out, also when
    // reading a row throws.
    const auto enable = atScopeExit([&DataSet] { DataSet.EnableControls(); });
    const db::TBookmark remembered = DataSet.GetBookmark();
    bool found = false;
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
        const std::string site = DSFieldStr(DataSet, "Site");
        // A Site shorter than Text is compared whole and can't match.
        if (compareTextIgnoringAsciiCase(site.substr(0, Text.size()), Text) == 0) {
            found = true;
            break;
        }
    }
    if (!found && !remembered.empty())
        DataSet.GotoBookmark(remembered);
}

} // namespace korvane
