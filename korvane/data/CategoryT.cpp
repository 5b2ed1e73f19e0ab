#include "korvane/data/CategoryT.h"

#include "korvane/data/TableModule.h"

#include <exception>

namespace korvane {

TCategoryTMod::TCategoryTMod() {
    setUpTable(ABSCategoryTbl, "Categories");
    ABSCategoryTblLabel = &addTextField(ABSCategoryTbl, "Label", 25);
    ABSCategoryTblLabel->SetDisplayLabel("Categories");
    ABSCategoryTblLabel->SetDisplayWidth(34);
    ABSCategoryTblCode = &addTextField(ABSCategoryTbl, "Code", 2);
    ABSCategoryTblCode->SetVisible(false);
    ABSCategoryTblCode->SetDisplayWidth(2);
    ABSCategoryTbl.AfterEdit = [this](db::TDataSet& dataSet) {
        if (CategoryTblAfterEdit)
            CategoryTblAfterEdit(dataSet);
    };
    ABSCategoryTbl.AfterCancel = [this](db::TDataSet& dataSet) {
        if (CategoryTblAfterCancel)
            CategoryTblAfterCancel(dataSet);
    };
}

void TCategoryTMod::AddIndex(const std::string& name, const std::string& fields,
                             db::TIndexOptions options) {
    try {
        ABSCategoryTbl.AddIndex(name, fields, options);
    } catch (const std::exception&) {
    }
}

bool TCategoryTMod::FindLabel(const std::string& labelText) {
    for (ABSCategoryTbl.First(); !ABSCategoryTbl.Eof(); ABSCategoryTbl.Next())
        if (LabelTxt() == labelText)
            return true;
    return false;
}

void TCategoryTMod::CreateTable() {
    createFromPersistentFields(ABSCategoryTbl);
}

} // namespace korvane
