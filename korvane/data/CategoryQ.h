#pragma once

#include "engine/api/ABSQuery.h"

#include <string>

namespace korvane {

// The categories by label, with the reserved "None" shown as "All Sites".
class TCategoryQMod {
public:
    TCategoryQMod();

    engine::TABSQuery ABSCategoryQry;
    db::TStringField *ABSCategoryQryLabelText, *ABSCategoryQryLabel, *ABSCategoryQryCode;

    bool Active() const { return ABSCategoryQry.Active(); }
    std::string Code() const { return ABSCategoryQryCode->AsString(); }
    // The stored label, not the text shown.
    std::string LabelTxt() const { return ABSCategoryQryLabel->AsString(); }
    db::TDataSet& DataSet() { return ABSCategoryQry; }
    bool Eof() const { return ABSCategoryQry.Eof(); }
    int RecNo() { return ABSCategoryQry.RecNo(); }
    int RecordCount() { return ABSCategoryQry.RecordCount(); }

    void Open() { ABSCategoryQry.Open(); }
    void Close() { ABSCategoryQry.Close(); }
    void Next() { ABSCategoryQry.Next(); }

private:
    void ABSCategoryQryCalcFields(db::TDataSet& dataSet);
};

} // namespace korvane
