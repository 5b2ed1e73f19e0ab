#pragma once

#include "engine/api/ABSQuery.h"

#include <string>

namespace korvane {

// Sites with the labels of their categories, for categorizing several sites at once.
class TCatLabelMod {
public:
    TCatLabelMod();

    engine::TABSQuery ABSCatLabelQry;
    db::TStringField *ABSCatLabelQrySite, *ABSCatLabelQryLabel;

    bool Active() const { return ABSCatLabelQry.Active(); }
    db::TDataSet& DataSet() { return ABSCatLabelQry; }
    std::string SQLText() const { return ABSCatLabelQry.SQLText(); }
    void SetSQLText(const std::string& text) { ABSCatLabelQry.SetSQLText(text); }

    void Open() { ABSCatLabelQry.Open(); }
    void Close() { ABSCatLabelQry.Close(); }
    void GoToBookMark(const db::TBookmark& bookmark) { ABSCatLabelQry.GotoBookmark(bookmark); }
};

} // namespace korvane
