#pragma once

#include "engine/api/ABSQuery.h"
#include "korvane/data/SecretField.h"

#include <string>

namespace korvane {

// Every site, ordered by Site: what the All Sites tab shows.
class TAllSitesMod {
public:
    TAllSitesMod();

    engine::TABSQuery ABSAllSitesQry;
    db::TStringField *ABSAllSitesQrySite, *ABSAllSitesQryUserName, *ABSAllSitesQryNote,
        *ABSAllSitesQryURL, *ABSAllSitesQryPassword, *ABSAllSitesQryCategory;

    // Passed on to the main window.
    db::TDataSet::DataSetEvent AllSitesQryAfterOpen, AllSitesQryBeforeClose, AllSitesQryAfterClose,
        QueryAfterScroll;

    bool Active() const { return ABSAllSitesQry.Active(); }
    db::TDataSet& DataSet() { return ABSAllSitesQry; }
    int RecordCount() { return ABSAllSitesQry.RecordCount(); }

    std::string Site() const { return ABSAllSitesQrySite->AsString(); }
    std::string UserName() const { return ABSAllSitesQryUserName->AsString(); }
    std::string Note() const { return ABSAllSitesQryNote->AsString(); }
    std::string URL() const { return ABSAllSitesQryURL->AsString(); }
    SecretString Password() const { return secretValue(*ABSAllSitesQryPassword); }
    std::string Category() const { return ABSAllSitesQryCategory->AsString(); }

    void Open() { ABSAllSitesQry.Open(); }
    void Close() { ABSAllSitesQry.Close(); }
    void First() { ABSAllSitesQry.First(); }
    // Re-reads the result without closing.
    void Refresh() { ABSAllSitesQry.Refresh(); }
    // Stays on the current row when it is the site; otherwise the first row whose Site is
    // exactly site becomes current. False leaves the cursor past the last row.
    bool FindSite(const std::string& site);
};

} // namespace korvane
