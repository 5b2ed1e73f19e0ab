/*
 * Reads the categories and adds a calculated field that carries the text to show. The stored label
 * and code stay hidden in lists but readable through the accessors, so code works with "None"
 * where the user sees "All Sites".
 */
#include "korvane/data/CategoryQ.h"

#include "korvane/data/TableModule.h"

namespace korvane {

TCategoryQMod::TCategoryQMod() {
    ABSCategoryQry.SetDatabaseName("ABSData");
    ABSCategoryQry.SetReadOnly(true);
    // Sorting uses the stored label, so the row shown as "All Sites" stands where "None" sorts.
    ABSCategoryQry.SetSQL({"select Code, Label from Categories", "order by label"});
    // Not a column of the select: ABSCategoryQryCalcFields fills it.
    ABSCategoryQryLabelText = &ABSCategoryQry.Fields().Add(
        std::make_unique<db::TStringField>("LabelText", 25, db::TFieldKind::fkCalculated));
    ABSCategoryQryLabelText->SetDisplayLabel("Categories");
    ABSCategoryQryLabelText->SetDisplayWidth(34);
    ABSCategoryQryLabel = &addTextField(ABSCategoryQry, "Label", 25);
    ABSCategoryQryLabel->SetVisible(false);
    ABSCategoryQryCode = &addTextField(ABSCategoryQry, "Code", 2);
    ABSCategoryQryCode->SetVisible(false);
    ABSCategoryQry.OnCalcFields = [this](db::TDataSet& dataSet) {
        ABSCategoryQryCalcFields(dataSet);
    };
}

void TCategoryQMod::ABSCategoryQryCalcFields(db::TDataSet&) {
    // The reserved category holds the sites of every category: lists call it All Sites.
    const std::string label = ABSCategoryQryLabel->AsString();
    ABSCategoryQryLabelText->SetAsString(label == "None" ? "All Sites" : label);
}

} // namespace korvane
